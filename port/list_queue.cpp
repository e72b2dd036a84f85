#include "port/list_queue.h"

#include <cstring>
#include <new>

TListQueue::~TListQueue() {
    Clear();
}

int TListQueue::Append(int tag, const BYTE* data, int length) {
    // The limit is tested before the block goes in, so one block of any size
    // is taken while the queue holds less than Limit.
    if (Limit != 0 && ByteCount >= Limit)
        return 0;
    if (length <= 0 || !data)
        return 0;
    // A block too large for the memory left is refused like a full queue:
    // no exception may reach the flat interface.
    BYTE* copy = new (std::nothrow) BYTE[length];
    QueueBlock* block =
        copy ? new (std::nothrow) QueueBlock{tag, copy, length, 0, nullptr} : nullptr;
    if (!block) {
        delete[] copy;
        return 0;
    }
    std::memcpy(block->Data, data, length);
    if (Tail)
        Tail->Next = block;
    else
        Head = block;
    Tail = block;
    ByteCount += length;
    BlockCount += 1;
    return length;
}

int TListQueue::Take(BYTE* destination, int maximum) {
    int taken = 0;
    while (Head && taken < maximum) {
        QueueBlock* block = Head;
        int rest = block->Length - block->Consumed;
        if (rest > maximum - taken) {
            int part = maximum - taken;
            std::memcpy(destination + taken, block->Data + block->Consumed, part);
            block->Consumed += part;
            taken = maximum;
            break;
        }
        std::memcpy(destination + taken, block->Data + block->Consumed, rest);
        taken += rest;
        Head = block->Next;
        if (!Head)
            Tail = nullptr;
        delete[] block->Data;
        delete block;
        BlockCount -= 1;
    }
    InFlight = taken;
    ByteCount -= taken;
    return taken;
}

void TListQueue::Clear() {
    while (Head) {
        QueueBlock* next = Head->Next;
        delete[] Head->Data;
        delete Head;
        Head = next;
    }
    Tail = nullptr;
    ByteCount = 0;
    BlockCount = 0;
    InFlight = 0;
}

int TListQueue::SetLimit(int limit) {
    if (limit < 0)
        return 0;
    Limit = limit;
    return 1;
}
