/*
 * Tests the Get, Set and Print Test buttons of ConversationButtons, and the window-less
 * Conversations logic behind them, against a scripted printer placed on each port type, with a
 * fake clock, a fake main view and a message recorder. Each test changes the printer through its
 * hooks (EditReply, OnRead, WriteFails, WriteShort, OpenFails, CloseFails), runs a conversation,
 * then checks the Wire log of opens, drains, outgoing bytes and closes, its WireTimes, the single
 * message shown and the view's state. The fixture starts on a serial entry and Use switches
 * entries. One table of failures drives both the button test and the logic test.
 */
#include "app/conversation_buttons.h"

#include "app/printer_commands.h"
#include "port/flat_port.h"
#include "tests/app/fake_main_view.h"
#include "tests/app/message_recorder.h"
#include "tests/app/scripted_printer.h"
#include "tests/support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The text the scripted printer logs for each outgoing command: "> " followed by the command's
// bytes in hex.
const std::string kIdentifyOut = "> 10 14 12 00 03";
const std::string kEnterSetupOut = "> 1D 28 45 03 00 01 49 4E";
const std::string kLeaveSetupOut = "> 1D 28 45 04 00 02 4F 55 54";
const std::string kReadModelOut = "> 1D 28 45 02 00 06 7F";
const std::string kReadNameOut = "> 1D 49 43";

// n is placed after a literal "0", so only 0 to 9 give one byte. For example, n = 2 gives "... 7F
// 02 00".
std::string WriteModelOut(int n) {
    return "> 1D 28 45 04 00 05 7F 0" + std::to_string(n) + " 00";
}

// Despite its name, this matches only a command of exactly size bytes that are all equal, not a
// prefix.
bool Starts(const Bytes& command, const BYTE* bytes, size_t size) {
    return command.size() == size && std::equal(bytes, bytes + size, command.begin());
}

// Once restarted, the printer answers the read-back with status alone: each
// read meets one more status byte, a few milliseconds after the last.
std::function<void(ScriptedPrinter&)> EndlessStatusAfterRestart() {
    // Opens == 2 means the second connection, the one Set opens after the printer restarts. On
    // that connection every reply is emptied.
    return [](ScriptedPrinter& p) {
        p.EditReply = [&p](const Bytes&, Bytes& reply) {
            if (p.Opens == 2)
                reply.clear();
        };
        // Each read after the read-model command waits 5 ms and then finds one more byte pending,
        // so the read-back never completes.
        p.OnRead = [&p] {
            if (p.Opens == 2 && p.Wire.back() == "> 1D 28 45 02 00 06 7F") {
                seam::SleepMs(5);
                p.Pending.push_back(0x12);
            }
        };
    };
}

Bytes ReadBack(BYTE digit) {
    // The digit sits at index 6, the same byte the model-digit test rewrites through reply[6].
    return {0x37, 0x27, 0x31, 0x32, 0x37, 0x1F, digit, 0x00};
}

// The flat interface answers -1 for a slot without a transport.
void NoTransport(ScriptedPrinter& p) {
    // The slot is indexed by the printer's handle. The failure tests put the printer back in place
    // after each row.
    PortTable[p.Handle] = nullptr;
}

enum class Talk { Get, Set, Print };

class ConversationTest : public ::testing::Test {
  protected:
    // Every test starts on a serial entry called COM1, with printer pointing at the serial
    // printer.
    ConversationTest() { Use(PORT_SERIAL, "COM1"); }

    // Adds a port of this type to the list and selects it.
    void Use(int type, const std::string& name) {
        // The new entry copies the current configuration with only the type changed. printer then
        // follows the printer of that type.
        PORTCONFIG config = ports.CurrentPort;
        config.PortType = type;
        ports.AddPortEntry(name, config);
        printer = &printers[type];
    }

    void Run(Talk talk) {
        switch (talk) {
        case Talk::Get:
            conversations.GetButtonClick();
            break;
        case Talk::Set:
            conversations.SetButtonClick();
            break;
        case Talk::Print:
            conversations.PrintButtonClick();
            break;
        }
    }

    // The logic alone, as the fleet tool runs it: on a record of its own,
    // with no window to show anything.
    Outcome Converse(Talk talk, int model = printer::kModelIII) {
        Conversations logic{view};
        PORTCONFIG port = ports.CurrentPort;
        switch (talk) {
        case Talk::Get:
            return logic.Get(port);
        case Talk::Set:
            return logic.Set(port, model);
        default:
            return logic.PrintTest(port);
        }
    }

    // Members are built in declaration order, so view and ports already exist when conversations
    // takes references to them.
    testing_support::FakeClock clock;
    MessageRecorder messages;
    FakeMainView view;
    PortList ports{view};
    ConversationButtons conversations{view, ports};
    PrinterPorts printers;
    ScriptedPrinter* printer = nullptr;
};

TEST_F(ConversationTest, GetReadsModelAndNameWithTheExactWireSequence) {
    printer->Model = 2;
    printer->Name = "KV-X7310V Rev.B";
    // These two bytes wait on the port when it opens. The identical Wire below shows the five
    // drains come before any command, so the bytes never count as a reply.
    printer->OnOpen = {0x41, 0x42}; // left over from earlier: thrown away
    conversations.GetButtonClick();

    EXPECT_THAT(printer->Wire, ElementsAre("open", "drain", "drain", "drain", "drain", "drain",
                                           kIdentifyOut, kReadModelOut, kReadNameOut, "close"));
    messages.ExpectOnly("Getting information was successful.", "Information", view.Owner);
    EXPECT_EQ(ModelButton::RadioButton4, view.Checked);
    EXPECT_EQ("KV-X7310V Rev.B", view.Name);
    EXPECT_TRUE(view.Progress.empty()) << "Get moves no progress bar";
    EXPECT_TRUE(view.EnableOrder.empty()) << "Get changes no enabled state";
}

TEST_F(ConversationTest, GetTicksTheButtonOfTheReportedDigit) {
    struct Row {
        BYTE digit;
        ModelButton ticked;
    };
    // digit, ticked button
    const Row rows[] = {{'1', ModelButton::RadioButton3},
                        {'2', ModelButton::RadioButton4},
                        {'0', ModelButton::RadioButton5},
                        {'3', ModelButton::RadioButton5},
                        {'x', ModelButton::RadioButton5}};
    for (const Row& r : rows) {
        // The button is first set to one other than the expected one, so a Get that leaves the
        // buttons alone cannot pass. Digits '1' and '2' select buttons 3 and 4, and every other
        // byte selects button 5.
        view.Checked = ModelButton::RadioButton3 == r.ticked ? ModelButton::RadioButton4
                                                             : ModelButton::RadioButton3;
        printer->EditReply = [&](const Bytes& c, Bytes& reply) {
            if (Starts(c, printer::kReadModel, sizeof printer::kReadModel))
                reply[6] = r.digit;
        };
        conversations.GetButtonClick();
        EXPECT_EQ(r.ticked, view.Checked) << "digit " << r.digit;
    }
}

TEST_F(ConversationTest, GetUsesTheSelectedEntryWithItsTimeouts) {
    Use(PORT_ETHERNET, "127.0.0.2");
    conversations.GetButtonClick();
    messages.ExpectOnly("Getting information was successful.", "Information", view.Owner);
    EXPECT_EQ(PORT_ETHERNET, ports.CurrentPort.PortType);
    // Only the Ethernet printer is opened, and only once. The serial printer is never touched.
    EXPECT_EQ(1, printers[PORT_ETHERNET].Opens);
    EXPECT_EQ(0, printers[PORT_SERIAL].Opens);
}

TEST_F(ConversationTest, PrintTestSendsTheTextWithItsNul) {
    conversations.PrintButtonClick();
    // The expected text ends in 0A followed by 00: the terminating NUL goes out with it.
    const std::string text = "> 50 72 69 6E 74 65 72 20 4D 6F 64 65 6C 20 53 65 74 74 69 6E 67 20 "
                             "55 74 69 6C 69 74 79 20 54 65 73 74 20 50 72 69 6E 74 2E 0A 00";
    EXPECT_THAT(printer->Wire, ElementsAre("open", "drain", "drain", "drain", "drain", "drain",
                                           kIdentifyOut, text, "close"));
    messages.ExpectOnly("Test print was successful.", "Information", view.Owner);
    EXPECT_TRUE(view.EnableOrder.empty());
}

TEST_F(ConversationTest, SetWritesTheTickedModelWaitsAndReadsItBack) {
    struct Row {
        ModelButton ticked;
        int n;
    };
    const Row rows[] = {{ModelButton::RadioButton5, 0},
                        {ModelButton::RadioButton3, 1},
                        {ModelButton::RadioButton4, 2}};
    for (const Row& r : rows) {
        printer->Wire.clear();
        printer->WireTimes.clear();
        // The printer starts on a model other than the one written, so the read-back proves the
        // write took effect.
        printer->Model = r.n == 0 ? 2 : 0;
        view.Checked = r.ticked;
        conversations.SetButtonClick();

        // The first connection identifies, enters setup, writes the model and leaves setup. After
        // the wait, the second connection reads the model and name without identifying again.
        EXPECT_THAT(printer->Wire,
                    ElementsAre("open", "drain", "drain", "drain", "drain", "drain", kIdentifyOut,
                                kEnterSetupOut, WriteModelOut(r.n), kLeaveSetupOut, "close", "open",
                                "drain", "drain", "drain", "drain", "drain", kReadModelOut,
                                kReadNameOut, "close"));
        EXPECT_EQ(r.n, printer->Model);
        EXPECT_EQ(r.ticked, view.Checked);
        // The port stays closed for the whole wait; the last drain follows
        // a 500 ms pause.
        ASSERT_EQ(20u, printer->WireTimes.size());
        // WireTimes has one entry per Wire entry. Index 10 is the first close and index 11 the
        // second open, so the port stays closed for 35000 to 35099 ms. Indexes 15 and 16 are the
        // fourth and fifth drains.
        EXPECT_GE(printer->WireTimes[11] - printer->WireTimes[10], 35000);
        EXPECT_LT(printer->WireTimes[11] - printer->WireTimes[10], 35100);
        EXPECT_GE(printer->WireTimes[16] - printer->WireTimes[15], 500);
    }
    ASSERT_EQ(3u, messages.Shown.size());
    for (const ShownMessage& m : messages.Shown) {
        EXPECT_EQ("The setting change succeeded.", m.Text);
        EXPECT_EQ("Information", m.Title);
    }
}

TEST_F(ConversationTest, SetWaitsLongerOverEthernet) {
    Use(PORT_ETHERNET, "127.0.0.2");
    conversations.SetButtonClick();
    messages.ExpectOnly("The setting change succeeded.", "Information", view.Owner);
    auto& times = printer->WireTimes;
    ASSERT_EQ(20u, times.size());
    // Over Ethernet the closed wait is 75 s rather than 35 s.
    EXPECT_GE(times[11] - times[10], 75000);
    EXPECT_LT(times[11] - times[10], 75100);
}

TEST_F(ConversationTest, SetMeasuresItsWaitOnTheTickNotTheWallClock) {
    struct Row {
        const char* what;
        long long wallJumpMs; // at the first message taken during the wait
        DWORD ticksAtStart;
    };
    const Row rows[] = {
        {"clock set back an hour", -3600 * 1000LL, 5000},
        {"clock set forward an hour", 3600 * 1000LL, 5000},
        {"clock set forward 30 s", 30 * 1000LL, 5000},
        {"tick count wraps during the wait", 0, 0xFFFFFFFFu - 10000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        messages.Shown.clear();
        printer->Wire.clear();
        printer->WireTimes.clear();
        clock.SetTicks(r.ticksAtStart);
        bool jumped = false;
        view.OnProcessMessages = [&] {
            // The wall clock jumps only once, at the first message handled during the wait.
            if (!jumped)
                clock.JumpWallClock(r.wallJumpMs);
            jumped = true;
        };
        conversations.SetButtonClick();
        messages.ExpectOnly("The setting change succeeded.", "Information", view.Owner);
        auto& times = printer->WireTimes;
        ASSERT_EQ(20u, times.size());
        EXPECT_GE(times[11] - times[10], 35000);
        EXPECT_LT(times[11] - times[10], 35100);
    }
}

TEST_F(ConversationTest, TheByteWaitIsMeasuredOnTheTickToo) {
    // A wall clock set forward must not cut the 20 s wait for a reply short,
    // nor one set back stretch it.
    for (long long jump : {60 * 1000LL, -3600 * 1000LL}) {
        messages.Shown.clear();
        printer->EditReply = [&](const Bytes& c, Bytes& reply) {
            // An empty identify reply means Get waits out its full reply wait. The wall clock
            // jumps while that wait is running.
            if (Starts(c, printer::kIdentify, sizeof printer::kIdentify)) {
                reply.clear();
                clock.JumpWallClock(jump);
            }
        };
        long long start = clock.NowMs();
        conversations.GetButtonClick();
        messages.ExpectOnly("Communication error.Can not recognize KV-X7310V.", "Error",
                            view.Owner);
        EXPECT_GE(clock.NowMs() - start, 20000) << jump;
        EXPECT_LT(clock.NowMs() - start, 20100) << jump;
    }
}

TEST_F(ConversationTest, SetLocksTheWindowAndShowsItsProgress) {
    bool lockedDuringWait = true;
    // The flag starts true and stays true only while every message handled during the wait finds
    // every control disabled.
    view.OnProcessMessages = [&] { lockedDuringWait = lockedDuringWait && view.AllEnabled(false); };
    bool lockedAtMessage = false;
    messages.OnShow = [&] { lockedAtMessage = view.AllEnabled(false); };

    conversations.SetButtonClick();

    EXPECT_GT(view.Processed, 1000) << "the wait lets the window take its messages";
    EXPECT_TRUE(lockedDuringWait);
    EXPECT_TRUE(lockedAtMessage) << "controls come back only after the message box";
    EXPECT_TRUE(view.AllEnabled(true));
    // The nine controls in fixed order, off then on.
    std::vector<MainControl> order = FakeMainView::AllControls();
    std::vector<MainControl> twice = order;
    twice.insert(twice.end(), order.begin(), order.end());
    EXPECT_THAT(view.EnableOrder, ElementsAreArray(twice));

    ASSERT_GE(view.Progress.size(), 3u);
    EXPECT_EQ(0, view.Progress.front());
    EXPECT_EQ(100, view.Progress.back());
    EXPECT_TRUE(std::is_sorted(view.Progress.begin(), view.Progress.end()));
    // The third-from-last position must already be 99 or more, so the bar is shown nearly full
    // before the final steps.
    EXPECT_GE(*(view.Progress.end() - 3), 99) << "the bar rises all the way during the wait";
}

// An idle wait costs nothing: it sleeps until a message comes, or until the
// bar's next step when someone sees the bar, never on a fixed beat.
TEST_F(ConversationTest, SetsWaitWakesOnlyForTheBarsStepsAndOnlyWhenSomeoneWatches) {
    struct Row {
        bool watching;
        size_t mostWakes;
        size_t progressSteps; // distinct positions shown, 0 and 100 included
    };
    // someone sees the bar, at most this many wake-ups, positions shown
    const Row rows[] = {{true, 101, 101}, {false, 1, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.watching ? "watched" : "unwatched");
        view.Watching = r.watching;
        view.Progress.clear();
        messages.Shown.clear();
        std::vector<DWORD> waits;
        {
            // No message ever comes: each wait lasts as long as it asks.
            seam::Override<seam::Clock> quiet;
            quiet->WaitForMessages = [&](DWORD ms) {
                waits.push_back(ms);
                clock.Advance(ms);
            };
            conversations.SetButtonClick();
        }
        messages.ExpectOnly("The setting change succeeded.", "Information", view.Owner);
        EXPECT_GE(waits.size(), 1u);
        EXPECT_LE(waits.size(), r.mostWakes);
        std::set<int> shown(view.Progress.begin(), view.Progress.end());
        EXPECT_EQ(r.progressSteps, shown.size());
    }
}

TEST_F(ConversationTest, SetReportsAModelThePrinterDidNotTake) {
    printer->Model = 0;
    // The printer keeps model 0, so the view shows button 5, the button the Set rows pair with
    // model 0, even though button 4 was ticked.
    printer->AcceptsModel = false;
    view.Checked = ModelButton::RadioButton4;
    conversations.SetButtonClick();

    messages.ExpectOnly("The printer did not accept the new setting.", "Error", view.Owner);
    EXPECT_EQ(ModelButton::RadioButton5, view.Checked) << "shows what the printer reports";
    EXPECT_EQ("KV-X7310V", view.Name);
    EXPECT_TRUE(view.AllEnabled(true));
    EXPECT_EQ(printer->Opens, printer->Closes);
}

TEST_F(ConversationTest, SetLeavesTheButtonsWhenTheReadBackIsNoModel) {
    struct Row {
        ModelButton ticked;
        BYTE digit;
    };
    // ticked before Set, byte read back
    const Row rows[] = {{ModelButton::RadioButton5, '3'},
                        {ModelButton::RadioButton5, '9'},
                        {ModelButton::RadioButton4, 0x7F},
                        {ModelButton::RadioButton3, 'A'}};
    for (const Row& r : rows) {
        messages.Shown.clear();
        // The counters are reset so that Opens == 2 means this Set's second connection in every
        // row.
        printer->Opens = printer->Closes = 0;
        view.Checked = r.ticked;
        printer->EditReply = [&](const Bytes& c, Bytes& reply) {
            if (printer->Opens == 2 && Starts(c, printer::kReadModel, sizeof printer::kReadModel))
                reply = ReadBack(r.digit);
        };
        conversations.SetButtonClick();
        messages.ExpectOnly("The printer did not accept the new setting.", "Error", view.Owner);
        EXPECT_EQ(r.ticked, view.Checked) << int(r.digit);
        EXPECT_TRUE(view.AllEnabled(true));
    }
}

TEST_F(ConversationTest, SetReadBackGivesUpOnStatusBlocksAfter20Seconds) {
    EndlessStatusAfterRestart()(*printer);
    long long start = 0;
    auto silence = printer->EditReply;
    // The earlier hook is captured by value and still called, so the printer stays silent. The
    // start time is taken when the read-back command goes out on the second connection.
    printer->EditReply = [&, silence](const Bytes& c, Bytes& reply) {
        silence(c, reply);
        if (printer->Opens == 2 && Starts(c, printer::kReadModel, sizeof printer::kReadModel))
            start = clock.NowMs();
    };
    conversations.SetButtonClick();
    messages.ExpectOnly("This utility can't get data from printer.", "Error", view.Owner);
    EXPECT_GE(clock.NowMs() - start, 20000);
    EXPECT_LT(clock.NowMs() - start, 20100);
    EXPECT_FALSE(printer->IsOpenNow);
    EXPECT_TRUE(view.AllEnabled(true));
}

TEST_F(ConversationTest, SetReadBackSkipsStatusBlocksBeforeTheModel) {
    printer->EditReply = [&](const Bytes& c, Bytes& reply) {
        if (printer->Opens == 2 && Starts(c, printer::kReadModel, sizeof printer::kReadModel))
            reply.insert(reply.begin(), {0x14, 0x00, 0x00, 0x00, 0x12, 0x00, 0x13});
    };
    view.Checked = ModelButton::RadioButton3;
    conversations.SetButtonClick();
    messages.ExpectOnly("The setting change succeeded.", "Information", view.Owner);
    EXPECT_EQ(ModelButton::RadioButton3, view.Checked);
}

// The printer begins its reply to the command and then sends one more byte
// of it every 15 s, never its end; other commands are answered as usual.
std::function<void(ScriptedPrinter&)> EndlessReplyTo(const BYTE* bytes, size_t size,
                                                     int connection = 1) {
    return [=](ScriptedPrinter& p) {
        // The state is held in shared pointers so both copied lambdas see the same values.
        // trickling is set again for every command, so the next command stops the trickle.
        auto since = std::make_shared<DWORD>(0);
        auto trickling = std::make_shared<bool>(false);
        p.EditReply = [=, &p](const Bytes& c, Bytes& reply) {
            *trickling = p.Opens == connection && Starts(c, bytes, size);
            if (*trickling) {
                reply = {0x37};
                *since = seam::TickCount();
            }
        };
        p.OnRead = [=, &p] {
            if (*trickling && seam::TicksSince(*since) >= 15000) {
                p.Pending.push_back(0x41);
                *since = seam::TickCount();
            }
        };
    };
}

TEST_F(ConversationTest, AReplyWithoutEndEndsWithinAMinuteAndTheControlsComeBack) {
    using namespace printer;
    struct Row {
        const char* what;
        Talk talk;
        std::function<void(ScriptedPrinter&)> breakIt;
        const char* text; // the one message
        bool error;
    };
    // what, conversation, endless reply, message, error
    const Row rows[] = {
        {"identify", Talk::Get, EndlessReplyTo(kIdentify, sizeof kIdentify),
         "Communication error.Can not recognize KV-X7310V.", true},
        {"model", Talk::Get, EndlessReplyTo(kReadModel, sizeof kReadModel),
         "This utility can't get data from printer.", true},
        {"name: the label stays", Talk::Get, EndlessReplyTo(kReadName, sizeof kReadName),
         "Getting information was successful.", false},
        {"enter setup", Talk::Set, EndlessReplyTo(kEnterSetup, sizeof kEnterSetup),
         "This utility can't get data from printer.", true},
        {"read-back", Talk::Set, EndlessReplyTo(kReadModel, sizeof kReadModel, 2),
         "This utility can't get data from printer.", true},
        {"identify", Talk::Print, EndlessReplyTo(kIdentify, sizeof kIdentify),
         "Communication error.Can not recognize KV-X7310V.", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScriptedPrinter& p = *printer;
        // Assigning a fresh printer through the reference keeps printer and the port table
        // pointing at the same object.
        p = ScriptedPrinter(PORT_SERIAL);
        messages.Shown.clear();
        view.Name = "earlier";
        view.EnableOrder.clear();
        r.breakIt(p);
        long long start = clock.NowMs();
        Run(r.talk);
        long long took = clock.NowMs() - start;
        // Set adds its fixed 35 s wait to the two replies it reads.
        EXPECT_LT(took, r.talk == Talk::Set ? 35000 + 60000 : 60000);
        messages.ExpectOnly(r.text, r.error ? "Error" : "Information", view.Owner);
        EXPECT_EQ("earlier", view.Name);
        EXPECT_FALSE(p.IsOpenNow);
        EXPECT_EQ(p.Opens, p.Closes);
        EXPECT_TRUE(r.talk == Talk::Set ? view.AllEnabled(true) : view.EnableOrder.empty())
            << "Set gives every control back; Get and Print Test never take one";
    }
}

// The end of the session comes in through a message handled inside a
// conversation (Set's wait, the reply reader); the exit work that follows
// takes the transports away. The conversation ends first: its port closed,
// no message, no wait left running.
TEST_F(ConversationTest, TheSessionsEndInsideAConversationEndsItQuietly) {
    using namespace printer;
    struct Row {
        const char* what;
        Talk talk;
        const BYTE* command; // the session ends while its reply is awaited; null: in Set's wait
        size_t size;
        int connection;
    };
    // what, conversation, command whose reply never comes, connection
    const Row rows[] = {
        {"Set's wait", Talk::Set, nullptr, 0, 1},
        {"Get's identify reply", Talk::Get, kIdentify, sizeof kIdentify, 1},
        {"Get's model reply", Talk::Get, kReadModel, sizeof kReadModel, 1},
        {"Set's read-back", Talk::Set, kReadModel, sizeof kReadModel, 2},
        {"Print Test's identify reply", Talk::Print, kIdentify, sizeof kIdentify, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScriptedPrinter& p = *printer;
        p = ScriptedPrinter(PORT_SERIAL);
        messages.Shown.clear();
        // Each row gets its own ConversationButtons, so EndNow from one row cannot affect the
        // next.
        ConversationButtons talk{view, ports};
        bool ended = false;
        long long endedAt = 0;
        // The session ends only once. EndNow is called before the port-table slot is cleared, in
        // the same order as at exit.
        auto endSession = [&] {
            if (ended)
                return;
            ended = true;
            endedAt = clock.NowMs();
            talk.EndNow();
            PortTable[PORT_SERIAL] = nullptr; // the exit work destroys the transports
        };
        bool awaiting = false;
        view.OnProcessMessages = [&] {
            // A null command means the session ends at the first message handled, which is inside
            // Set's wait.
            if (!r.command)
                endSession();
        };
        p.EditReply = [&](const Bytes& c, Bytes& reply) {
            awaiting = r.command && p.Opens == r.connection && Starts(c, r.command, r.size);
            if (awaiting)
                reply.clear();
        };
        p.OnRead = [&] {
            if (awaiting)
                endSession();
        };
        switch (r.talk) {
        case Talk::Get:
            talk.GetButtonClick();
            break;
        case Talk::Set:
            talk.SetButtonClick();
            break;
        case Talk::Print:
            talk.PrintButtonClick();
            break;
        }
        // The slot is put back so that the next row, and the fixture's own printer, find a
        // transport.
        PortTable[PORT_SERIAL] = &p;
        EXPECT_TRUE(ended);
        // The streamed text is evaluated only when the check fails, so Shown[0] is read only when
        // a message exists.
        EXPECT_TRUE(messages.Shown.empty()) << messages.Shown[0].Text;
        ASSERT_FALSE(p.Wire.empty());
        EXPECT_EQ("close", p.Wire.back()) << "closed at the end, nothing after";
        EXPECT_FALSE(p.IsOpenNow);
        EXPECT_LT(clock.NowMs() - endedAt, 1000) << "no wait ran on";
    }
    // The hook captures loop variables that no longer exist, so it must not stay on the view.
    view.OnProcessMessages = nullptr;
}

TEST_F(ConversationTest, FlowControlBytesInsideRepliesAreDropped) {
    printer->EditReply = [&](const Bytes& c, Bytes& reply) {
        if (Starts(c, printer::kIdentify, sizeof printer::kIdentify))
            reply = {0x11, 0x37, 0x13, 0x4D, 0x43, 'K', 'V', '-',
                     'X',  '7',  0x13, '3',  '1',  '0', 'V', 0x00};
    };
    conversations.GetButtonClick();
    messages.ExpectOnly("Getting information was successful.", "Information", view.Owner);
}

TEST_F(ConversationTest, AMissingNameLeavesTheLabelAndStillSucceeds) {
    for (Talk talk : {Talk::Get, Talk::Set}) {
        messages.Shown.clear();
        view.Name = "earlier";
        // An empty reply to the name read must not fail either Get or Set.
        printer->EditReply = [&](const Bytes& c, Bytes& reply) {
            if (Starts(c, printer::kReadName, sizeof printer::kReadName))
                reply.clear();
        };
        Run(talk);
        messages.ExpectOnly(talk == Talk::Get ? "Getting information was successful."
                                              : "The setting change succeeded.",
                            "Information", view.Owner);
        EXPECT_EQ("earlier", view.Name);
    }
}

// Every failure: one error box with its text, the port closed whenever it was
// opened, and after Set every control usable again.
struct Failure {
    const char* what;
    Talk talk;
    std::function<void(ScriptedPrinter&)> breakIt;
    const char* text;
    FailureClass failure; // what the fleet tool acts on
    bool sent;            // Set had handed the new model over
};

std::function<void(ScriptedPrinter&)> FailWriteOf(const BYTE* bytes, size_t size,
                                                  int connection = 1) {
    // Only a write of exactly this command on the given connection fails. Connection 2 targets
    // Set's read-back.
    return [=](ScriptedPrinter& p) {
        p.WriteFails = [=, &p](const Bytes& c) {
            return p.Opens == connection && Starts(c, bytes, size);
        };
    };
}

std::function<void(ScriptedPrinter&)> ReplyTo(const BYTE* bytes, size_t size, Bytes reply,
                                              int connection = 1) {
    // reply is captured by value. An empty reply means the printer stays silent for that command.
    return [=](ScriptedPrinter& p) {
        p.EditReply = [=, &p](const Bytes& c, Bytes& r) {
            if (p.Opens == connection && Starts(c, bytes, size))
                r = reply;
        };
    };
}

const char* const kOpen = "This utility can't open communication port.";
const char* const kSend = "This utility can't send data to printer.";
const char* const kUnknown = "Communication error.Can not recognize KV-X7310V.";
const char* const kReceive = "This utility can't get data from printer.";
const char* const kRefused = "The printer did not accept the new setting.";

using namespace printer;
// Expands to the array and its sizeof, so it must be given an array, not a pointer.
#define CMD(c) c, sizeof c

// A second open that fails, or a failed close after setup, still reports SettingSent, because the
// new model had already gone out. 43 bytes is the test text with its NUL, and 5 bytes is the
// identify command.
const Failure kFailures[] = {
    // what, conversation, fault, message, failure class, new setting sent
    {"open", Talk::Get, [](ScriptedPrinter& p) { p.OpenFails = [](int) { return true; }; }, kOpen, FailureClass::NotOpened, false},
    {"open", Talk::Set, [](ScriptedPrinter& p) { p.OpenFails = [](int) { return true; }; }, kOpen, FailureClass::NotOpened, false},
    {"open", Talk::Print, [](ScriptedPrinter& p) { p.OpenFails = [](int) { return true; }; },
     kOpen, FailureClass::NotOpened, false},
    {"second open", Talk::Set,
     [](ScriptedPrinter& p) { p.OpenFails = [](int n) { return n == 2; }; }, kOpen, FailureClass::NotReopened, true},
    {"identify write", Talk::Get, FailWriteOf(CMD(kIdentify)), kSend, FailureClass::NotSent, false},
    {"identify write", Talk::Set, FailWriteOf(CMD(kIdentify)), kSend, FailureClass::NotSent, false},
    {"identify write", Talk::Print, FailWriteOf(CMD(kIdentify)), kSend, FailureClass::NotSent, false},
    {"silent printer", Talk::Get, ReplyTo(CMD(kIdentify), {}), kUnknown, FailureClass::NotRecognised, false},
    {"silent printer", Talk::Set, ReplyTo(CMD(kIdentify), {}), kUnknown, FailureClass::NotRecognised, false},
    {"silent printer", Talk::Print, ReplyTo(CMD(kIdentify), {}), kUnknown, FailureClass::NotRecognised, false},
    {"other printer", Talk::Get, ReplyTo(CMD(kIdentify), TextBlock(0x37, "MCKV-X7320V")), kUnknown, FailureClass::NotRecognised, false},
    {"identify too short", Talk::Print, ReplyTo(CMD(kIdentify), {0x37, 0x4D, 0x43, 0x00}),
     kUnknown, FailureClass::NotRecognised, false},
    {"status block first", Talk::Get,
     ReplyTo(CMD(kIdentify),
             {0x14, 0, 0, 0, 0x37, 0x4D, 0x43, 'K', 'V', '-', 'X', '7', '3', '1', '0', 0x00}),
     kUnknown, FailureClass::NotRecognised, false},
    {"status block first", Talk::Print, ReplyTo(CMD(kIdentify), {0x14, 1, 2, 3}), kUnknown, FailureClass::NotRecognised, false},
    {"one-byte reply", Talk::Set, ReplyTo(CMD(kIdentify), {0x00}), kUnknown, FailureClass::NotRecognised, false},
    {"model read write", Talk::Get, FailWriteOf(CMD(kReadModel)), kSend, FailureClass::NotSent, false},
    {"model reply missing", Talk::Get, ReplyTo(CMD(kReadModel), {}), kReceive, FailureClass::ReplyFailed, false},
    {"model reply wrong", Talk::Get,
     ReplyTo(CMD(kReadModel), TextBlock(0x37, "'128\x1f"
                                              "1")),
     kReceive, FailureClass::ReplyFailed, false},
    {"model reply short", Talk::Get, ReplyTo(CMD(kReadModel), {0x37, 0x27, 0x31, 0x32, 0x00}),
     kReceive, FailureClass::ReplyFailed, false},
    {"name write", Talk::Get, FailWriteOf(CMD(kReadName)), kSend, FailureClass::NotSent, false},
    {"test text write", Talk::Print,
     [](ScriptedPrinter& p) { p.WriteFails = [](const Bytes& c) { return c.size() == 43; }; },
     kSend, FailureClass::NotSent, false},
    {"enter setup write", Talk::Set, FailWriteOf(CMD(kEnterSetup)), kSend, FailureClass::NotSent, false},
    {"enter setup reply missing", Talk::Set, ReplyTo(CMD(kEnterSetup), {}), kReceive, FailureClass::ReplyFailed, false},
    {"enter setup reply wrong", Talk::Set, ReplyTo(CMD(kEnterSetup), {0x37, 0x21, 0x00}), kReceive, FailureClass::ReplyFailed, false},
    {"model write", Talk::Set,
     [](ScriptedPrinter& p) {
         // Nine bytes with 05 at index 5 match only the model write, as in WriteModelOut.
         p.WriteFails = [](const Bytes& c) { return c.size() == 9 && c[5] == 5; };
     },
     kSend, FailureClass::NotSent, false},
    {"leave setup write", Talk::Set, FailWriteOf(CMD(kLeaveSetup)), kSend, FailureClass::NotSent, true},
    {"read-back write", Talk::Set, FailWriteOf(CMD(kReadModel), 2), kSend, FailureClass::NotSent, true},
    {"read-back missing", Talk::Set, ReplyTo(CMD(kReadModel), {}, 2), kReceive, FailureClass::ReplyFailed, true},
    {"read-back wrong", Talk::Set, ReplyTo(CMD(kReadModel), {0x37, 0x41, 0x00}, 2), kReceive, FailureClass::ReplyFailed, true},
    {"read-back name write", Talk::Set, FailWriteOf(CMD(kReadName), 2), kSend, FailureClass::NotSent, true},
    {"no transport for the port", Talk::Get, NoTransport, kOpen, FailureClass::NotOpened, false},
    {"no transport for the port", Talk::Set, NoTransport, kOpen, FailureClass::NotOpened, false},
    {"no transport for the port", Talk::Print, NoTransport, kOpen, FailureClass::NotOpened, false},
    {"status blocks without end after the restart", Talk::Set, EndlessStatusAfterRestart(),
     kReceive, FailureClass::ReplyFailed, true},
    {"read-back digit of no model", Talk::Set, ReplyTo(CMD(kReadModel), ReadBack('3'), 2),
     kRefused, FailureClass::NotAccepted, true},
    {"read-back byte 0x7F", Talk::Set, ReplyTo(CMD(kReadModel), ReadBack(0x7F), 2), kRefused, FailureClass::NotAccepted, true},
    {"test text only partly taken", Talk::Print,
     [](ScriptedPrinter& p) { p.WriteShort = [](const Bytes& c) { return c.size() == 43; }; },
     kSend, FailureClass::NotSent, false},
    {"identify only partly taken", Talk::Get,
     [](ScriptedPrinter& p) { p.WriteShort = [](const Bytes& c) { return c.size() == 5; }; },
     kSend, FailureClass::NotSent, false},
    {"test text not sent by the close", Talk::Print,
     [](ScriptedPrinter& p) { p.CloseFails = [](int) { return true; }; }, kSend, FailureClass::NotSent, false},
    {"setup commands not sent by the close", Talk::Set,
     [](ScriptedPrinter& p) { p.CloseFails = [](int n) { return n == 1; }; }, kSend, FailureClass::NotSent, true},
};

// A row of the failure table and the conversation it breaks, for a trace.
std::string Described(const Failure& f) {
    return f.what + std::string(f.talk == Talk::Get   ? " in Get"
                                : f.talk == Talk::Set ? " in Set"
                                                      : " in Print Test");
}

TEST_F(ConversationTest, EveryFailureShowsItsMessageAndClosesThePort) {
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(Described(f));
        ScriptedPrinter& p = *printer;
        p = ScriptedPrinter(PORT_SERIAL);
        messages.Shown.clear();
        view.Progress.clear();
        view.Checked = ModelButton::RadioButton5;
        // The button is preset to 5 in every row. Each fault is applied to a freshly built
        // printer.
        f.breakIt(p);
        Run(f.talk);
        // The slot cleared by the no-transport rows is restored before the checks and the next
        // row.
        PortTable[PORT_SERIAL] = &p;
        messages.ExpectOnly(f.text, "Error", view.Owner);
        // Rows that fail to open log no "open", so matching counts also hold for them.
        EXPECT_EQ(std::count(p.Wire.begin(), p.Wire.end(), "open"),
                  std::count(p.Wire.begin(), p.Wire.end(), "close"))
            << "every open port is closed";
        EXPECT_FALSE(p.IsOpenNow);
        if (f.talk == Talk::Set) {
            EXPECT_TRUE(view.AllEnabled(true));
        }
    }
}

TEST_F(ConversationTest, EveryFailureEndsInItsClass) {
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(Described(f));
        ScriptedPrinter& p = *printer;
        p = ScriptedPrinter(PORT_SERIAL);
        f.breakIt(p);
        // The same table, run through the logic alone: the Outcome carries the class, text, kind
        // and SettingSent, and no message box is shown.
        const Outcome outcome = Converse(f.talk);
        PortTable[PORT_SERIAL] = &p;
        EXPECT_FALSE(outcome.Ok());
        EXPECT_EQ(int(f.failure), int(outcome.Failure));
        EXPECT_STREQ(f.text, outcome.Message);
        EXPECT_EQ(int(MessageKind::Error), int(outcome.Kind));
        EXPECT_EQ(f.sent, outcome.SettingSent);
        EXPECT_FALSE(p.IsOpenNow);
    }
    EXPECT_TRUE(messages.Shown.empty()) << "the logic shows nothing itself";
}

TEST_F(ConversationTest, ASuccessTellsWhatWasReadAndWhetherTheSettingWentOut) {
    struct Row {
        Talk talk;
        const char* text;
        int model; // reported, -1 for none
        bool hasName, sent;
    };
    // conversation, message, model reported, name read, new setting sent
    const Row rows[] = {{Talk::Get, kGetDone, kModelIV, true, false},
                        {Talk::Set, kSetDone, kModelIII, true, true},
                        {Talk::Print, kPrintDone, -1, false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        printer->Model = kModelIV;
        printer->Name = "KV-X7310V Rev.B";
        const Outcome outcome = Converse(r.talk, kModelIII);
        EXPECT_TRUE(outcome.Ok());
        EXPECT_STREQ(r.text, outcome.Message);
        EXPECT_EQ(int(MessageKind::Information), int(outcome.Kind));
        EXPECT_EQ(r.model, outcome.Model);
        EXPECT_EQ(r.hasName, outcome.HasName);
        EXPECT_EQ(r.hasName ? "KV-X7310V Rev.B" : "", outcome.Name);
        EXPECT_EQ(r.sent, outcome.SettingSent);
        EXPECT_EQ("", outcome.Detail);
    }
    EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(ConversationTest, ThePortIsClosedBeforeTheMessageBox) {
    bool openAtMessage = true;
    messages.OnShow = [&] { openAtMessage = printer->IsOpenNow; };
    // The only 3-byte command is the name read, so Get fails after the port was opened and used.
    printer->WriteFails = [](const Bytes& c) { return c.size() == 3; };
    conversations.GetButtonClick();
    EXPECT_FALSE(openAtMessage);
}

TEST_F(ConversationTest, TimeoutsArePutInPlaceForEveryHandle) {
    struct Row {
        int handle;
        uint32_t readMultiplier, readConstant, writeMultiplier, writeConstant;
    };
    // handle, read ×, read +, write ×, write + (serial at 19200 baud)
    const Row rows[] = {{0, 0, 10, 0, 2000},   {1, 0, 0, 0, 2000},    {2, 0, 10, 0, 2000},
                        {3, 50, 100, 0, 2000}, {4, 50, 100, 0, 2000}, {5, 50, 100, 0, 2000}};
    // Each handle's last recorded configuration shows the timeouts it was given, all copied from
    // the selected entry.
    Conversations::ApplyPortTimeouts(ports.CurrentPort);
    for (const Row& r : rows) {
        const PORTCONFIG& c = printers[r.handle].Configs.back();
        EXPECT_EQ(r.readMultiplier, c.ReadTotalMultiplier) << r.handle;
        EXPECT_EQ(r.readConstant, c.ReadTotalConstant) << r.handle;
        EXPECT_EQ(r.writeMultiplier, c.WriteTotalMultiplier) << r.handle;
        EXPECT_EQ(r.writeConstant, c.WriteTotalConstant) << r.handle;
        EXPECT_EQ(PORT_SERIAL, c.PortType) << "every handle gets the selected entry";
    }
}

TEST_F(ConversationTest, SlowSerialRatesGetALongerWriteTimeout) {
    // baud-rate code, serial write timeout
    const std::pair<int, uint32_t> rows[] = {{0, 8000}, {1, 8000}, {2, 4000}, {3, 2000}, {7, 2000}};
    for (auto [code, timeout] : rows) {
        ports.CurrentPort.BaudRateCode = code;
        Conversations::ApplyPortTimeouts(ports.CurrentPort);
        EXPECT_EQ(timeout, printers[PORT_SERIAL].Configs.back().WriteTotalConstant) << code;
        EXPECT_EQ(2000u, printers[PORT_PARALLEL].Configs.back().WriteTotalConstant) << code;
    }
}

} // namespace
