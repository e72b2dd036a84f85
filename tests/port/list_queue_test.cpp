/*
 * Checks how TListQueue handles its byte limit, joins blocks in Take, behaves when empty and
 * resets on Clear. The tests read its public fields (Limit, InFlight, Head, Tail, Consumed) next
 * to its counters.
 */
#include "port/list_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each byte is first plus its index, wrapping at 256 through the cast, so a test can tell which
// source byte ended up where.
std::vector<BYTE> Bytes(int n, BYTE first = 0) {
    std::vector<BYTE> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(first + i);
    return v;
}

TEST(ListQueue, LimitIsTestedBeforeTheBlockGoesIn) {
    TListQueue q;
    ASSERT_EQ(1, q.SetLimit(4096));
    EXPECT_EQ(4000, q.Append(1, Bytes(4000).data(), 4000));
    // The limit is compared with the bytes already queued, not with the new block. At 4000 queued
    // the 10000-byte block still goes in, making 14000, and only the next append, seeing 14000
    // past 4096, is refused with 0.
    EXPECT_EQ(10000, q.Append(2, Bytes(10000).data(), 10000));
    EXPECT_EQ(14000, q.GetByteCount());
    EXPECT_EQ(0, q.Append(3, Bytes(1).data(), 1));
    EXPECT_EQ(2, q.GetBlockCount());
}

TEST(ListQueue, NegativeLimitIsRefusedAndKeepsTheOld) {
    TListQueue q;
    q.SetLimit(10);
    EXPECT_EQ(0, q.SetLimit(-1));
    EXPECT_EQ(10, q.Limit);
}

TEST(ListQueue, TakeJoinsBlocksAndLeavesThePartlyConsumedOne) {
    TListQueue q;
    auto first = Bytes(600, 0);
    auto second = Bytes(600, 100);
    q.Append(7, first.data(), 600);
    q.Append(8, second.data(), 600);
    std::vector<BYTE> out(1024);
    // Take copies all 600 bytes of the first block and 424 of the second. It drops the emptied
    // block, leaves the second with Consumed 424 and 176 bytes, and records 1024 in InFlight.
    ASSERT_EQ(1024, q.Take(out.data(), 1024));
    EXPECT_EQ(1024, q.InFlight);
    EXPECT_EQ(176, q.GetByteCount());
    EXPECT_EQ(1, q.GetBlockCount());
    ASSERT_NE(nullptr, q.Head);
    EXPECT_EQ(424, q.Head->Consumed);
    EXPECT_EQ(first[599], out[599]);
    EXPECT_EQ(second[0], out[600]);
    EXPECT_EQ(second[423], out[1023]);

    ASSERT_EQ(176, q.Take(out.data(), 1024));
    EXPECT_EQ(second[424], out[0]);
    EXPECT_EQ(nullptr, q.Head);
    EXPECT_EQ(nullptr, q.Tail);
}

TEST(ListQueue, TakeOnEmptyQueueSetsInFlightToZero) {
    TListQueue q;
    // Setting 99 by hand shows that Take overwrites InFlight even when it takes nothing.
    q.InFlight = 99;
    BYTE out[4];
    EXPECT_EQ(0, q.Take(out, 4));
    EXPECT_EQ(0, q.InFlight);
}

TEST(ListQueue, ClearKeepsTheLimit) {
    TListQueue q;
    q.SetLimit(50);
    q.Append(0, Bytes(30).data(), 30);
    BYTE out[10];
    q.Take(out, 10);
    // The partial Take before this shows that Clear also resets InFlight and Head while keeping
    // Limit.
    q.Clear();
    EXPECT_EQ(0, q.GetByteCount());
    EXPECT_EQ(0, q.GetBlockCount());
    EXPECT_EQ(0, q.InFlight);
    EXPECT_EQ(50, q.Limit);
    EXPECT_EQ(nullptr, q.Head);
    EXPECT_EQ(5, q.Append(0, Bytes(5).data(), 5));
}

} // namespace
