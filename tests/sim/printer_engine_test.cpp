/*
 * Tests for the simulated printer engine: each test builds a fresh PrinterEngine, optionally with
 * PrinterOptions fault modes set, feeds it command bytes from wire_bytes and checks the reply
 * bytes Feed returns, along with the state it exposes (Received, Model, Printed, IdleOutput,
 * Identifies, Restarts). Setup changes take effect only through a restart, which TakeRestart
 * reports once and then clears, so tests call it before reading the new model.
 */
#include "sim/printer_engine.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace wire_bytes;

using sim::PrinterEngine;
using sim::PrinterOptions;

// Takes an explicit length so zero bytes inside an expected reply are kept; building from the
// pointer alone would cut the string at the first zero.
std::string S(const char* bytes, size_t n) {
    return std::string(bytes, n);
}

// Each command goes to its own engine, and the engine must also record exactly the bytes it was
// fed; the test-text command expects an empty reply.
TEST(PrinterEngine, AnswersEachCommandWithItsReplyBlock) {
    struct Case {
        const char* what;
        std::string command;
        std::string reply;
    } cases[] = {
        {"identify", kIdentify, S("\x37\x4D\x43KV-X7310V\0", 13)},
        {"read model", kReadModel, S("\x37\x27\x31\x32\x37\x1F\x30\0", 8)},
        {"read name", kReadName, S("\x5FKV-X7310V\0", 11)},
        {"enter setup", kEnterSetup, S("\x37\x20\x00", 3)},
        {"test text", kTestText, ""},
    };
    for (const Case& c : cases) {
        PrinterEngine engine;
        EXPECT_EQ(c.reply, engine.Feed(c.command)) << c.what;
        EXPECT_EQ(c.command, engine.Received()) << c.what;
    }
}

// Feeding one byte per call must give the same replies as whole commands, 13 + 8 + 11 = 32 bytes
// in order, so the engine has to keep partial commands between Feed calls.
TEST(PrinterEngine, AssemblesCommandsSplitAnywhere) {
    PrinterEngine engine;
    std::string stream = kIdentify + kReadModel + kReadName;
    std::string replies;
    for (char byte : stream)
        replies += engine.Feed(&byte, 1);
    EXPECT_EQ(S("\x37\x4D\x43KV-X7310V\0\x37\x27\x31\x32\x37\x1F\x30\0\x5FKV-X7310V\0", 32),
              replies);
}

// The expected model is the written one, except when RefuseNewModel is set or the written value is
// 7; both of those rows expect the model to stay at kModelV.
TEST(PrinterEngine, SetConversationRestartsWithTheNewPersonality) {
    struct Case {
        int written;
        bool refuse;
        int expected;
        const char* name;
    } cases[] = {
        {sim::kModelIV, false, sim::kModelIV, "KV-X7310IV"},
        {sim::kModelIII, false, sim::kModelIII, "KV-X7310III"},
        {sim::kModelIII, true, sim::kModelV, "KV-X7310V"},
        {7, false, sim::kModelV, "KV-X7310V"},
    };
    for (const Case& c : cases) {
        PrinterOptions options;
        options.RefuseNewModel = c.refuse;
        PrinterEngine engine(options);
        engine.Feed(kIdentify + kEnterSetup);
        EXPECT_TRUE(engine.InSetup());
        // Bytes after Leave setup reach a restarting printer and are lost.
        EXPECT_EQ("", engine.Feed(WriteModel(c.written) + kLeaveSetup + kReadModel));
        EXPECT_TRUE(engine.TakeRestart());
        // A second call returns false: the restart is reported only once.
        EXPECT_FALSE(engine.TakeRestart());
        EXPECT_EQ(c.expected, engine.Model());
        // The model digit sits at offset 6 of the read-model reply, e.g. kModelIII is expected
        // there as '0' + kModelIII.
        EXPECT_EQ(std::string(1, char('0' + c.expected)), engine.Feed(kReadModel).substr(6, 1));
        EXPECT_EQ(std::string("\x5F") + c.name + '\0', engine.Feed(kReadName));
    }
}

// No identify or enter-setup command comes first, so the write and leave commands change nothing
// and no restart is reported.
TEST(PrinterEngine, IgnoresSetupCommandsOutsideSetup) {
    PrinterEngine engine;
    engine.Feed(WriteModel(2) + kLeaveSetup);
    EXPECT_FALSE(engine.TakeRestart());
    EXPECT_EQ(sim::kModelV, engine.Model());
}

TEST(PrinterEngine, PrintsTheTestText) {
    PrinterEngine engine;
    engine.Feed(kIdentify + kTestText);
    EXPECT_EQ("Printer Model Setting Utility Test Print.\n", engine.Printed());
}

// Each row sets one option on default PrinterOptions through its function pointer, then checks
// both the shaped reply and that Received still holds the plain command.
TEST(PrinterEngine, FaultModesShapeTheReplies) {
    struct Case {
        const char* what;
        void (*set)(PrinterOptions&);
        std::string command;
        std::string reply;
    } cases[] = {
        {"silent", [](PrinterOptions& o) { o.Silent = true; }, kIdentify, ""},
        {"xon/xoff", [](PrinterOptions& o) { o.XonXoffInReplies = true; }, kEnterSetup,
         S("\x37\x13\x20\x11\x00", 5)},
        {"status first", [](PrinterOptions& o) { o.StatusBeforeReplies = true; }, kEnterSetup,
         S("\x14\x00\x00\x0F\x37\x20\x00", 7)},
        {"garbage", [](PrinterOptions& o) { o.Garbage = true; }, kEnterSetup, S("\xA0\xA1\xA2", 3)},
        {"wrong identify", [](PrinterOptions& o) { o.WrongIdentify = true; }, kIdentify,
         S("\x37\x4D\x43KV-X7300V\0", 13)},
    };
    for (const Case& c : cases) {
        PrinterOptions options;
        c.set(options);
        PrinterEngine engine(options);
        EXPECT_EQ(c.reply, engine.Feed(c.command)) << c.what;
        EXPECT_EQ(c.command, engine.Received()) << c.what;
    }
}

// These modes must leave output unchanged until the setup sequence triggers a restart; IdleOutput
// is what the engine emits with no command fed.
TEST(PrinterEngine, FaultModesThatStartWithTheRestart) {
    struct Case {
        const char* what;
        void (*set)(PrinterOptions&);
        std::string idleBefore, readModelBefore; // before the restart
        std::string idleAfter, readModelAfter;   // after it
    } cases[] = {
        {"status without end", [](PrinterOptions& o) { o.EndlessStatusAfterRestart = true; }, "",
         S("\x37\x27\x31\x32\x37\x1F\x30\0", 8), S("\x14\x00\x00\x0F", 4),
         S("\x14\x00\x00\x0F", 4)},
        {"read-back byte 0x7F", [](PrinterOptions& o) { o.ReadBackByte = 0x7F; }, "",
         S("\x37\x27\x31\x32\x37\x1F\x30\0", 8), "", S("\x37\x27\x31\x32\x37\x1F\x7F\0", 8)},
        {"read-back digit 3", [](PrinterOptions& o) { o.ReadBackByte = '3'; }, "",
         S("\x37\x27\x31\x32\x37\x1F\x30\0", 8), "", S("\x37\x27\x31\x32\x37\x1F\x33\0", 8)},
    };
    for (const Case& c : cases) {
        PrinterOptions options;
        c.set(options);
        PrinterEngine engine(options);
        EXPECT_EQ(c.idleBefore, engine.IdleOutput()) << c.what;
        EXPECT_EQ(c.readModelBefore, engine.Feed(kReadModel)) << c.what;
        engine.Feed(kIdentify + kEnterSetup + WriteModel(2) + kLeaveSetup);
        EXPECT_TRUE(engine.TakeRestart()) << c.what;
        EXPECT_EQ(1, engine.Restarts()) << c.what;
        EXPECT_EQ(c.idleAfter, engine.IdleOutput()) << c.what;
        // A second call must give the same bytes, so idle output repeats rather than being
        // consumed.
        EXPECT_EQ(c.idleAfter, engine.IdleOutput()) << c.what << ": and again";
        EXPECT_EQ(c.readModelAfter, engine.Feed(kReadModel)) << c.what;
    }
}

TEST(PrinterEngine, CountsTheIdentifyCommands) {
    PrinterEngine engine;
    engine.Feed(kIdentify + kReadModel);
    engine.Feed(kIdentify);
    // Counts each identify command, including one fed together with another command in a single
    // Feed.
    EXPECT_EQ(2, engine.Identifies());
}

TEST(PrinterEngine, OverlongNameRunsPastTheHostsBuffer) {
    PrinterOptions options;
    options.OverlongNameText = true;
    PrinterEngine engine(options);
    std::string reply = engine.Feed(kReadName);
    EXPECT_GT(reply.size(), 1024u);
    EXPECT_EQ('\0', reply.back());
    // The only zero byte is the last one, so a reader that stops at the terminator takes more than
    // 1024 bytes.
    EXPECT_EQ(reply.size() - 1, reply.find('\0'));
}

} // namespace
