// What went wrong, in a few words a person reads: a transport notes the
// cause where it learns it (a refused connection, a port another program
// holds, a reply that never ended), and whoever reports the failure reads it
// once the conversation is over. The first cause since the last clear is
// kept: what follows a root cause is mostly its consequence. Noting is one
// atomic exchange from any thread and changes no result and no timing.
#pragma once

// text must live as long as the process (a literal): it is kept, not copied.
void NoteFailureCause(const char* text);
void ClearFailureCause();

// For a device that would not open: error is the system's reason, missing
// what to say when the device is not there ("the serial port does not
// exist"). Reasons that tell nothing are not noted.
void NoteOpenFailure(unsigned long error, const char* missing);

// The cause noted since the last clear, or "" when none was.
const char* FailureCause();
