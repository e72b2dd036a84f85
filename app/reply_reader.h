// Reads the printer's reply blocks one byte at a time and sorts them into
// kinds by their first byte.
#pragma once

#include "app/reply_blocks.h"

#include <windows.h>

constexpr int kByteWaitMs = 20000;

class ReplyReader {
  public:
    // handle: the flat-interface handle, which is also the port type.
    explicit ReplyReader(int handle) : handle_(handle) {}

    // Ends every later wait of this reader, however many bytes keep coming,
    // once limitMs have passed since the tick count read as start.
    void SetDeadline(DWORD start, DWORD limitMs);

    // The next reply byte 0..255, or -1 after 20 s without one (or past the
    // deadline).
    int ReadResponseByte();

    // Reads one block into buffer (kReceiveBufferSize bytes) and returns its
    // kind; count receives the bytes of the block (0 for kind 0). A reply
    // text that does not fit the buffer is dropped as kind 0.
    int ReadResponse(BYTE* buffer, int* count);

    // True while a ReadResponse runs anywhere in the process.
    static bool Busy();

  private:
    bool PastDeadline() const;

    int handle_;
    bool hasDeadline_ = false;
    DWORD deadlineStart_ = 0;
    DWORD deadlineMs_ = 0;
};
