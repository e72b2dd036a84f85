/*
 * Reads one reply block by polling the port for single bytes and feeding them to ReplyBlock. Three
 * limits apply: 20 s for each byte, 20 s for the whole block counted from ReadResponse's call, and
 * the optional deadline from SetDeadline, which holds for every later wait. A process-wide flag
 * refuses a nested ReadResponse. When a wait gives up, the limit that ended it picks the failure
 * text that is noted.
 */
#include "app/reply_reader.h"

#include "app/port_policies.h"
#include "port/failure_cause.h"
#include "port/flat_port.h"
#include "seam/clock.h"

namespace {

// One reader at a time in the whole process. Only the user-interface thread
// reads replies, so a plain flag is enough; it stops a nested read started
// from a message handled during the queue peek.
bool readerBusy = false;

class BusyFlag {
  public:
    BusyFlag() { readerBusy = true; }
    ~BusyFlag() { readerBusy = false; }
};

static_assert(kByteWaitMs == 20000 && kReplyLimitMs == 20000, "the texts below say 20 s");
static_assert(kReceiveBufferSize == 1024, "the text below says 1024 bytes");
const char kNoReply[] = "no reply within 20 s";
const char kReplyEndless[] = "the reply did not end within 20 s";
const char kNoWholeReply[] = "no complete reply within 20 s";
const char kReplyTooLong[] = "the reply was longer than 1024 bytes";

// count is written only when the caller passed one, so every return path reports the count and the
// kind together.
int Finish(int* count, int value, int kind) {
    if (count)
        *count = value;
    return kind;
}

} // namespace

bool ReplyReader::Busy() {
    return readerBusy;
}

void ReplyReader::SetDeadline(DWORD start, DWORD limitMs) {
    hasDeadline_ = true;
    deadlineStart_ = start;
    deadlineMs_ = limitMs;
}

// The pause policy is copied once into a bool here; a policy changed later does not reach this
// reader.
ReplyReader::ReplyReader(int handle)
    : handle_(handle), pausesBetweenPolls_(PolicyOf(handle).PausesBetweenPolls) {}

ReplyReader::WaitEnd ReplyReader::PastDeadline() const {
    // The block limit is tested before the deadline, so a wait that is past both is reported as
    // the block's.
    if (inBlock_ && seam::TicksSince(blockStart_) >= static_cast<DWORD>(kReplyLimitMs))
        return WaitEnd::BlockLimit;
    if (hasDeadline_ && seam::TicksSince(deadlineStart_) >= deadlineMs_)
        return WaitEnd::Deadline;
    return WaitEnd::None;
}

int ReplyReader::ReadResponseByte() {
    DWORD start = seam::TickCount();
    lastEnd_ = WaitEnd::None;
    for (;;) {
        lastEnd_ = PastDeadline();
        if (lastEnd_ != WaitEnd::None)
            return -1;
        BYTE b = 0;
        int got = 0;
        int result = PortRead(handle_, &b, 1, &got);
        // XON and XOFF are dropped here and the wait goes on. A read that gives no byte falls
        // through to the pause and the byte-wait check.
        if (result == 1 && got == 1 && ClassifyResponseByte(b) != 0)
            return b;
        // No transport in the slot (gone at the session's end): no byte
        // can ever come.
        if (result == -1)
            return -1;
        if (pausesBetweenPolls_)
            seam::SleepMs(1);
        // Measured from this call, not from the block's start: each byte gets its own 20 s.
        if (seam::TicksSince(start) >= static_cast<DWORD>(kByteWaitMs)) {
            lastEnd_ = WaitEnd::ByteWait;
            return -1;
        }
    }
}

int ReplyReader::ReadResponse(BYTE* buffer, int* count) {
    if (readerBusy)
        return Finish(count, 0, kReplyNone);
    // The destructor clears the flag on every return path.
    BusyFlag busy;
    inBlock_ = true;
    blockStart_ = seam::TickCount();
    int kind = ReadBlock(buffer, count);
    inBlock_ = false;
    return kind;
}

int ReplyReader::ReadBlock(BYTE* buffer, int* count) {
    ReplyBlock block(buffer);
    for (;;) {
        int b = ReadResponseByte();
        MSG msg;
        // Nothing is removed from the queue; sent messages are delivered during the peek, once per
        // byte or failed wait.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        if (b < 0) {
            NoteWhyNoBlock(block.Count());
            return Finish(count, 0, kReplyNone);
        }
        int kind = block.Feed(static_cast<BYTE>(b));
        // Checked before kind: after an overflow Feed returns kReplyNone for every byte, which
        // would look like a block still going on and loop until a byte wait ran out.
        if (block.Overflowed()) {
            NoteFailureCause(kReplyTooLong);
            return Finish(count, 0, kReplyNone);
        }
        if (kind != kReplyNone)
            return Finish(count, block.Count(), kind);
    }
}

void ReplyReader::NoteWhyNoBlock(int stored) const {
    switch (lastEnd_) {
    case WaitEnd::ByteWait:
        // A block begun has its own limit, which comes first.
        NoteFailureCause(stored > 0 ? kReplyEndless : kNoReply);
        break;
    case WaitEnd::BlockLimit:
        NoteFailureCause(kReplyEndless);
        break;
    case WaitEnd::Deadline:
        NoteFailureCause(kNoWholeReply);
        break;
    case WaitEnd::None: // no transport any more
        break;
    }
}
