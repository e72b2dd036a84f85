// Assembles configuration protocol answers from a stream of bytes, one byte
// at a time, whatever the datagram boundaries were. Plain C++: it reads
// bytes from the network, so it is also built natively and fuzzed.
#pragma once

#include "net/config_protocol.h"

class TAnswerParser {
  public:
    // Takes one byte; true when it completed an answer, which the fields
    // below then describe until the next byte.
    bool Feed(BYTE b);
    // Back to looking for the magic. Called whenever a new request goes out,
    // so that a truncated answer costs no more than its own request.
    void Restart() { State = 0; }

    int State = 0;
    int Kind = 0; // the answer letter
    int Class = 0;
    int Selector = 0;
    int Command = 0;
    int Status = 0;
    int Length = 0; // N as announced
    BYTE Data[kAnswerDataLimit] = {};
    int Remaining = 0;

  private:
    void Clear();
};
