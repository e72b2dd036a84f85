#include "app/reply_reader.h"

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

bool ReplyReader::PastDeadline() const {
    if (inBlock_ && seam::TicksSince(blockStart_) >= static_cast<DWORD>(kReplyLimitMs))
        return true;
    return hasDeadline_ && seam::TicksSince(deadlineStart_) >= deadlineMs_;
}

int ReplyReader::ReadResponseByte() {
    DWORD start = seam::TickCount();
    for (;;) {
        if (PastDeadline())
            return -1;
        BYTE b = 0;
        int got = 0;
        int result = PortRead(handle_, &b, 1, &got);
        if (result == 1 && got == 1 && ClassifyResponseByte(b) != 0)
            return b;
        // No transport in the slot (gone at the session's end): no byte
        // can ever come.
        if (result == -1)
            return -1;
        // The port-handler library delivers bytes from its own thread, so
        // polling it needs no pause; every other transport gets a 1 ms rest.
        if (handle_ != PORT_PORT_HANDLER)
            seam::SleepMs(1);
        if (seam::TicksSince(start) >= static_cast<DWORD>(kByteWaitMs))
            return -1;
    }
}

int ReplyReader::ReadResponse(BYTE* buffer, int* count) {
    if (readerBusy)
        return Finish(count, 0, kReplyNone);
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
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        if (b < 0)
            return Finish(count, 0, kReplyNone);
        int kind = block.Feed(static_cast<BYTE>(b));
        if (block.Overflowed())
            return Finish(count, 0, kReplyNone);
        if (kind != kReplyNone)
            return Finish(count, block.Count(), kind);
    }
}
