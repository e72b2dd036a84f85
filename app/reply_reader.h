// Reads the printer's reply blocks one byte at a time and sorts them into
// kinds by their first byte.
#pragma once

#include "app/reply_blocks.h"

#include <windows.h>

constexpr int kByteWaitMs = 20000;
// The longest one reply block may take from the call that asks for it to its
// end. A printer that sends a byte now and then but never ends its block
// must not hold the conversation for hours; 1024 bytes take under 9 s even
// at 1200 baud.
constexpr int kReplyLimitMs = 20000;

class ReplyReader {
  public:
    // handle: the flat-interface handle, which is also the port type.
    explicit ReplyReader(int handle);

    // Ends every later wait of this reader, however many bytes keep coming,
    // once limitMs have passed since the tick count read as start.
    void SetDeadline(DWORD start, DWORD limitMs);

    // The next reply byte 0..255, or -1 after 20 s without one (or past the
    // deadline).
    int ReadResponseByte();

    // Reads one block into buffer (kReceiveBufferSize bytes) and returns its
    // kind; count receives the bytes of the block (0 for kind 0). A reply
    // text that does not fit the buffer, or a block not ended kReplyLimitMs
    // after the call, is dropped as kind 0.
    int ReadResponse(BYTE* buffer, int* count);

    // True while a ReadResponse runs anywhere in the process.
    static bool Busy();

  private:
    // Why the last byte wait gave up.
    enum class WaitEnd { None, ByteWait, BlockLimit, Deadline };

    int ReadBlock(BYTE* buffer, int* count);
    WaitEnd PastDeadline() const;
    void NoteWhyNoBlock(int stored) const;

    int handle_;
    bool pausesBetweenPolls_;
    WaitEnd lastEnd_ = WaitEnd::None;
    // Set while ReadResponse runs: the tick count when it was called.
    bool inBlock_ = false;
    DWORD blockStart_ = 0;
    bool hasDeadline_ = false;
    DWORD deadlineStart_ = 0;
    DWORD deadlineMs_ = 0;
};
