// Sorts the printer's reply bytes into blocks by their first byte. Plain C++
// with fixed-width types: it reads bytes that come from the printer, so it is
// also built natively and fuzzed.
#pragma once

#include <cstdint>

enum ReplyKind {
    kReplyNone = 0,   // no block: a byte wait ran out, the reader was busy, or overflow
    kReplyStatus = 1, // one status byte
    kReplyBlock4 = 2, // four bytes
    kReplyText = 3,   // bytes up to and including the first 0x00
    kReplyOther = 4,  // one byte of any other kind
};

constexpr int kReceiveBufferSize = 1024;

// 0 for XON and XOFF (dropped wherever they appear), else the ReplyKind that a
// block starting with this byte has.
int ClassifyResponseByte(uint8_t b);

// Collects one block into a buffer of kReceiveBufferSize bytes.
class ReplyBlock {
  public:
    explicit ReplyBlock(uint8_t* buffer) : buffer_(buffer) {}

    // Takes the next reply byte (XON and XOFF already dropped): kReplyNone
    // while the block goes on, else the kind of the block it completed, whose
    // Count() bytes are then in the buffer. A text that does not end within
    // the buffer is dropped rather than written past its end: Overflowed().
    int Feed(uint8_t b);
    int Count() const { return stored_; }
    bool Overflowed() const { return overflowed_; }

  private:
    uint8_t* buffer_;
    int kind_ = kReplyNone; // kind of the block being filled; none before its first byte
    int stored_ = 0;
    bool overflowed_ = false;
};
