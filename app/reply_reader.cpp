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

int ClassifyResponseByte(BYTE b) {
    if (b == 0x11 || b == 0x13)
        return 0;
    if ((b & 0x93) == 0x12)
        return kReplyStatus;
    if ((b & 0x93) == 0x10)
        return kReplyBlock4;
    if ((b & 0x91) == 0x11)
        return kReplyText;
    return kReplyOther;
}

bool ReplyReader::Busy() {
    return readerBusy;
}

void ReplyReader::SetDeadline(DWORD start, DWORD limitMs) {
    hasDeadline_ = true;
    deadlineStart_ = start;
    deadlineMs_ = limitMs;
}

bool ReplyReader::PastDeadline() const {
    return hasDeadline_ && seam::TicksSince(deadlineStart_) >= deadlineMs_;
}

int ReplyReader::ReadResponseByte() {
    DWORD start = seam::TickCount();
    for (;;) {
        if (PastDeadline())
            return -1;
        BYTE b = 0;
        int got = 0;
        if (PortRead(handle_, &b, 1, &got) == 1 && got == 1 && ClassifyResponseByte(b) != 0)
            return b;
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

    int kind = kReplyNone; // kind of the block being filled; none between blocks
    int stored = 0;
    for (;;) {
        int b = ReadResponseByte();
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        if (b < 0)
            return Finish(count, 0, kReplyNone);

        if (kind == kReplyNone) {
            int k = ClassifyResponseByte(static_cast<BYTE>(b));
            buffer[0] = static_cast<BYTE>(b);
            if (k == kReplyStatus || k == kReplyOther)
                return Finish(count, 1, k);
            kind = k;
            stored = 1;
            continue;
        }

        // A text that does not end within the buffer is dropped rather than
        // written past its end.
        if (stored >= kReceiveBufferSize)
            return Finish(count, 0, kReplyNone);
        buffer[stored++] = static_cast<BYTE>(b);
        if (kind == kReplyBlock4 && stored == 4)
            return Finish(count, 4, kReplyBlock4);
        if (kind == kReplyText && b == 0x00)
            return Finish(count, stored, kReplyText);
    }
}
