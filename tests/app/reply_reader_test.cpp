/*
 * Tests ReplyReader, which polls a port through the flat port interface and returns one reply
 * block together with its kind. The kinds are 0 for nothing, 1 for a status byte, 2 for a
 * four-byte block, 3 for text ended by 00, and 4 for any other byte. Each fixture test opens a
 * ScriptedPrinter on the serial port under a fake clock, and Trickle hands bytes over at set
 * times. The tests cover the 20 s wait for each byte, the 20 s limit for each block, an optional
 * deadline for a whole read, buffer overflow, a nested read, the failure cause it notes, and the
 * rest between polls for each port type.
 */
#include "app/reply_reader.h"

#include "port/failure_cause.h"
#include "port/flat_port.h"
#include "seam/clock.h"
#include "tests/app/scripted_printer.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// ClassifyResponseByte looks only at the head byte, so a byte here falls into the same kind
// whatever follows it.
TEST(ClassifyResponseByte, SortsByFirstByte) {
    struct Row {
        BYTE b;
        int kind;
    };
    // byte, kind
    const Row rows[] = {
        {0x11, 0}, {0x13, 0},                       // XON, XOFF: dropped
        {0x12, 1}, {0x16, 1}, {0x1E, 1},            // status byte
        {0x10, 2}, {0x14, 2}, {0x18, 2},            // four-byte block
        {0x37, 3}, {0x5F, 3}, {0x15, 3}, {0x31, 3}, // reply text
        {0x00, 4}, {0x20, 4}, {0x41, 4}, {0xFF, 4}, // anything else
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.kind, ClassifyResponseByte(r.b)) << "byte 0x" << std::hex << int(r.b);
}

class ReplyReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1, PortOpen(PORT_SERIAL));
        // Open fills Pending from OnOpen, so it is emptied to let each test lay out the wire
        // itself.
        printer().Pending.clear();
    }
    void TearDown() override { PortClose(PORT_SERIAL); }
    ScriptedPrinter& printer() { return ports[PORT_SERIAL]; }

    // The printer sends wire one byte at a time, each gapMs after the last
    // (the first gapMs after now).
    void Trickle(Bytes wire, long long gapMs) {
        // Shared pointers keep the position and the due time across the copies std::function makes
        // of the lambda.
        auto next = std::make_shared<size_t>(0);
        auto due = std::make_shared<long long>(clock.NowMs() + gapMs);
        printer().OnRead = [this, wire, gapMs, next, due] {
            // At most one byte is handed over per read, and only once it is due; the next one is
            // due gapMs after this delivery, not after the previous due time.
            if (*next < wire.size() && clock.NowMs() >= *due) {
                printer().Pending.push_back(wire[(*next)++]);
                *due = clock.NowMs() + gapMs;
            }
        };
    }

    testing_support::FakeClock clock;
    PrinterPorts ports;
    ReplyReader reader{PORT_SERIAL};
};

// Each block ends where its kind says, and later bytes stay queued: the text row stops at its 00
// and leaves 0x12 unread.
TEST_F(ReplyReaderTest, ReadsOneBlockOfEachKind) {
    struct Row {
        const char* what;
        Bytes wire;
        int kind;
        Bytes block;
    };
    const Row rows[] = {
        {"status byte", {0x12, 0x37}, 1, {0x12}},
        {"four-byte block", {0x14, 0x01, 0x02, 0x03, 0x37}, 2, {0x14, 0x01, 0x02, 0x03}},
        {"text", {0x37, 0x41, 0x00, 0x12}, 3, {0x37, 0x41, 0x00}},
        {"NUL first", {0x00, 0x37}, 4, {0x00}},
        {"XON/XOFF dropped", {0x13, 0x37, 0x13, 0x41, 0x11, 0x00}, 3, {0x37, 0x41, 0x00}},
        {"XOFF inside a status block", {0x10, 0x13, 0x01, 0x02, 0x03}, 2, {0x10, 0x01, 0x02, 0x03}},
        {"nothing", {}, 0, {}},
        {"text never ends", {0x37, 0x41, 0x42}, 0, {}},
        {"only flow control", {0x11, 0x13, 0x11}, 0, {}},
    };
    for (const Row& r : rows) {
        printer().Pending = r.wire;
        // A buffer of the size the reader is built for; count starts at -1 so a value it never
        // sets would show.
        BYTE buffer[kReceiveBufferSize] = {};
        int count = -1;
        EXPECT_EQ(r.kind, reader.ReadResponse(buffer, &count)) << r.what;
        ASSERT_EQ(static_cast<int>(r.block.size()), count) << r.what;
        EXPECT_EQ(Hex(r.block), Hex(Bytes(buffer, buffer + count))) << r.what;
    }
}

// With no byte at all, the single-byte read gives -1 after 20 s of fake time; the 100 ms of slack
// covers the poll rests.
TEST_F(ReplyReaderTest, GivesUpAfterTwentySecondsWithoutAByte) {
    long long start = clock.NowMs();
    EXPECT_EQ(-1, reader.ReadResponseByte());
    EXPECT_GE(clock.NowMs() - start, 20000);
    EXPECT_LT(clock.NowMs() - start, 20100);
}

TEST_F(ReplyReaderTest, TheByteWaitAppliesToEachByteAlone) {
    // One byte every 15 s: no byte waits 20 s, so each one comes.
    Trickle({0x37, 0x41, 0x42, 0x00}, 15000);
    for (int expected : {0x37, 0x41, 0x42, 0x00})
        EXPECT_EQ(expected, reader.ReadResponseByte());
}

TEST_F(ReplyReaderTest, ABlockNotEndedTwentySecondsAfterTheCallIsMissing) {
    struct Row {
        const char* what;
        Bytes wire;
        long long gapMs; // before each byte
        int kind;
        int count;
    };
    // what, wire, gap before each byte, kind, count
    const Row rows[] = {
        {"a text that would end after 60 s", {0x37, 0x41, 0x42, 0x00}, 15000, 0, 0},
        {"a four-byte block that would end after 24 s", {0x14, 0x01, 0x02, 0x03}, 6000, 0, 0},
        {"a text that ends after 16 s", {0x37, 0x41, 0x42, 0x00}, 4000, 3, 4},
        {"flow control alone does not stretch it", {0x37, 0x11, 0x13, 0x11, 0x00}, 5000, 0, 0},
    };
    for (const Row& r : rows) {
        printer().Pending.clear();
        Trickle(r.wire, r.gapMs);
        long long start = clock.NowMs();
        BYTE buffer[kReceiveBufferSize];
        int count = -1;
        EXPECT_EQ(r.kind, reader.ReadResponse(buffer, &count)) << r.what;
        EXPECT_EQ(r.count, count) << r.what;
        EXPECT_LT(clock.NowMs() - start, 20100) << r.what;
        if (r.kind == 0) {
            EXPECT_GE(clock.NowMs() - start, 20000) << r.what;
        }
    }
    // Each block has its own 20 s: the next call starts afresh.
    Trickle({0x37, 0x00}, 9000);
    BYTE buffer[kReceiveBufferSize];
    int count = 0;
    EXPECT_EQ(3, reader.ReadResponse(buffer, &count));
}

TEST_F(ReplyReaderTest, TextLongerThanTheBufferIsAFailedReadAndStaysInside) {
    struct Row {
        int textBytes; // bytes before the closing 00, the head byte included
        int kind;
        int count;
    };
    // text bytes, kind, count
    const Row rows[] = {
        {kReceiveBufferSize - 1, 3, kReceiveBufferSize}, {kReceiveBufferSize, 0, 0}, {3000, 0, 0}};
    for (const Row& r : rows) {
        Bytes wire(r.textBytes, 0x41);
        wire[0] = 0x37;
        wire.push_back(0x00);
        printer().Pending = wire;
        // Guard bytes after the receive buffer must stay untouched.
        BYTE memory[kReceiveBufferSize + 64];
        std::memset(memory, 0xEE, sizeof memory);
        int count = -1;
        EXPECT_EQ(r.kind, reader.ReadResponse(memory, &count)) << r.textBytes;
        EXPECT_EQ(r.count, count) << r.textBytes;
        for (int i = kReceiveBufferSize; i < static_cast<int>(sizeof memory); ++i)
            ASSERT_EQ(0xEE, memory[i]) << "written past the buffer at " << i;
    }
}

TEST_F(ReplyReaderTest, ANestedReadReturnsAtOnceWithNothing) {
    int nestedKind = -1, nestedCount = -1;
    size_t pendingBefore = 0, pendingAfter = 0;
    printer().OnRead = [&] {
        // The nested read runs only on the first poll, since it sets nestedKind to 0.
        if (nestedKind != -1)
            return;
        pendingBefore = printer().Pending.size();
        BYTE other[kReceiveBufferSize];
        // While the outer read is busy, a second reader on the same port must give 0 and take
        // nothing from Pending; afterwards Busy must be false again.
        nestedKind = ReplyReader(PORT_SERIAL).ReadResponse(other, &nestedCount);
        pendingAfter = printer().Pending.size();
    };
    printer().Pending = {0x37, 0x41, 0x00};
    BYTE buffer[kReceiveBufferSize];
    int count = 0;
    EXPECT_EQ(3, reader.ReadResponse(buffer, &count));
    EXPECT_EQ(3, count);
    EXPECT_EQ(0, nestedKind);
    EXPECT_EQ(0, nestedCount);
    EXPECT_EQ(pendingBefore, pendingAfter) << "the nested call read bytes";
    EXPECT_FALSE(ReplyReader::Busy());
}

// Why no block came, noted for whoever reports the failure; the first
// cause since the last clear is kept.
TEST_F(ReplyReaderTest, NotesWhyNoBlockCame) {
    struct Row {
        const char* what;
        Bytes wire;
        long long gapMs; // before each byte
        // A deadline spans repeated calls: ten status bytes 5 s apart would take 50 s, so the loop
        // ends when the deadline at 20 s passes.
        bool deadline;   // the whole read has 20 s, however many blocks come
        const char* cause;
    };
    // 1100 text bytes, more than the 1024 the cause names.
    Bytes tooLong(1100, 0x41);
    tooLong[0] = 0x37;
    // what, wire, gap before each byte, deadline, cause
    const Row rows[] = {
        {"nothing", {}, 0, false, "no reply within 20 s"},
        {"a text that stops", {0x37, 0x41}, 1000, false, "the reply did not end within 20 s"},
        {"a text without end",
         {0x37, 0x41, 0x42, 0x43},
         15000,
         false,
         "the reply did not end within 20 s"},
        {"status bytes without end", Bytes(10, 0x12), 5000, true, "no complete reply within 20 s"},
        {"a text too long", tooLong, 0, false, "the reply was longer than 1024 bytes"},
        {"a whole text", {0x37, 0x00}, 1000, false, ""},
    };
    for (const Row& r : rows) {
        printer().Pending.clear();
        if (r.gapMs)
            Trickle(r.wire, r.gapMs);
        else
            printer().Pending = r.wire;
        // Cleared before each row, since only the first cause after a clear is kept.
        ClearFailureCause();
        ReplyReader reading(PORT_SERIAL);
        if (r.deadline)
            reading.SetDeadline(seam::TickCount(), 20000);
        BYTE buffer[kReceiveBufferSize];
        int count = 0;
        // Status bytes come back one call at a time, so the loop reads on until some other kind,
        // or nothing, is returned.
        while (reading.ReadResponse(buffer, &count) == kReplyStatus)
            ;
        EXPECT_STREQ(r.cause, FailureCause()) << r.what;
    }
    // A cause noted before the read outlasts the "no reply" cause that this empty read would note.
    NoteFailureCause("TCP 9100 refused");
    printer().Pending.clear();
    BYTE buffer[kReceiveBufferSize];
    int count = 0;
    EXPECT_EQ(0, reader.ReadResponse(buffer, &count));
    EXPECT_STREQ("TCP 9100 refused", FailureCause()) << "the first cause stays";
}

// The port-handler library hands bytes over from a thread of its own, so its
// port is polled without a rest; every other port rests 1 ms between polls.
TEST(ReplyReaderPolls, RestBetweenPollsByPortType) {
    // port type, sleeps before a byte that comes at the fifth poll
    const std::pair<int, long long> rows[] = {
        {PORT_SERIAL, 4},   {PORT_PARALLEL, 4},    {PORT_USB_DRIVER, 4},
        {PORT_ETHERNET, 4}, {PORT_USB_PRINTER, 4}, {PORT_PORT_HANDLER, 0},
    };
    testing_support::FakeClock clock;
    PrinterPorts ports;
    for (auto [type, sleeps] : rows) {
        ScriptedPrinter& printer = ports[type];
        ASSERT_EQ(1, PortOpen(type));
        int polls = 0;
        printer.OnRead = [&] {
            if (++polls == 5)
                printer.Pending.push_back(0x37);
        };
        const long long before = clock.Sleeps();
        EXPECT_EQ(0x37, ReplyReader(type).ReadResponseByte()) << type;
        EXPECT_EQ(sleeps, clock.Sleeps() - before) << type;
        PortClose(type);
    }
}
