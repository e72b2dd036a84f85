// How long an overlapped read of a serial or parallel port may stay pending
// before it is cancelled. Outside the NT family such a read may never end on
// its own, so the port's own total read timeout is the bound. On the NT
// family a read can take bytes and then stay pending past its timeouts
// (Wine's serial reads do); it is let run a while longer.
#pragma once

#include <windows.h>

// How long past its own total timeout a read on the NT family is let run.
constexpr DWORD kStuckReadSlackMs = 500;

// True on the NT family (as GetVersionExA tells it through the seam).
bool IsNtFamily();

// The bound for a read of length bytes under these timeouts, in ms: the
// total read timeout, plus kStuckReadSlackMs on the NT family; at least 1.
DWORD PendingReadLimitMs(const COMMTIMEOUTS& timeouts, DWORD length, bool ntFamily);
