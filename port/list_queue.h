// The byte queue between a caller's thread and a worker: a singly linked list
// of blocks, one per Append. It does not lock; the owner's lock guards it.
#pragma once

typedef unsigned char BYTE;

// Received bytes a transport lets wait in its receive queue. A receive
// worker stops reading there and lets the device hold the rest; where the
// bytes come without asking (the port-handler library's callback), what
// comes past it is refused.
constexpr int kReceiveQueueBound = 256 * 1024;

struct QueueBlock {
    int Tag;
    BYTE* Data;
    int Length;
    int Consumed; // bytes of this block already taken
    QueueBlock* Next;
};

class TListQueue {
  public:
    TListQueue() = default;
    ~TListQueue();
    TListQueue(const TListQueue&) = delete;
    TListQueue& operator=(const TListQueue&) = delete;

    // Bytes stored, or 0 when the queue already holds Limit bytes or more
    // or the memory for the copy cannot be had.
    int Append(int tag, const BYTE* data, int length);
    // Copies up to maximum bytes, joining blocks; the count becomes InFlight.
    int Take(BYTE* destination, int maximum);
    void Clear();
    int SetLimit(int limit);
    int GetByteCount() const { return ByteCount; }
    int GetBlockCount() const { return BlockCount; }

    QueueBlock* Head = nullptr;
    QueueBlock* Tail = nullptr;
    int ByteCount = 0;
    int BlockCount = 0;
    int Limit = 0;    // 0: no limit
    int InFlight = 0; // bytes of the last Take still being written
};
