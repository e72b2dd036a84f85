// The conversations end to end: the real start-up chain and the Ethernet
// transport against the simulated network printer on loopback.
#include "app/main_logic.h"

#include "tests/app/fake_main_view.h"
#include "tests/app/running_program.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/message_recorder.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/app/warp_clock.h"
#include "sim/net_printer.h"
#include "seam/clock.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace wire_bytes;

// Time runs 50 times faster for the utility: Set's 75 s wait takes 1.5 s.
constexpr long long kWarp = 50;

// The port library is set up once per process, as the program does.
class EthernetEndToEnd : public ::testing::Test {
  protected:
    // Runs once for the whole suite: it starts the Windows socket library and builds one
    // RunningProgram that every test shares. `view` and `logic` point into that program, so state
    // left by one test is visible to the next.
    static void SetUpTestSuite() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        program = new RunningProgram;
        view = &program->View;
        logic = &program->Logic;
    }
    // Deletes the shared program before calling WSACleanup, so teardown runs in the reverse order
    // of set-up.
    static void TearDownTestSuite() {
        delete program;
        WSACleanup();
    }

    // Clears the label and the progress history because the view outlives each test; otherwise a
    // name read by an earlier test could satisfy a later expectation. `Checked` is not reset here,
    // so tests that depend on it set it themselves.
    void SetUp() override {
        view->Name.clear();
        view->Progress.clear();
    }

    // Starts a printer on this address and selects it in the port list.
    bool StartPrinter(const char* address, const sim::PrinterOptions& engine = {},
                      void (*network)(sim::NetPrinterOptions&) = nullptr) {
        // The defaults are filled in first and the optional `network` callback runs last, so it
        // can override any of them, including the address.
        sim::NetPrinterOptions options;
        options.Address = address;
        options.Engine = engine;
        options.RestartMs = 500;
        if (network)
            network(options);
        // Replacing the pointer releases any printer this test started earlier, as in the looping
        // tests.
        printer = std::make_unique<sim::NetPrinter>(options);
        // On failure it returns before the port is selected, so the caller's `ASSERT_TRUE` ends
        // the test without touching the port list.
        if (!printer->Start())
            return false;
        Select(address);
        return true;
    }

    void Select(const std::string& address) {
        PORTCONFIG config = logic->Ports.CurrentPort;
        config.PortType = PORT_ETHERNET;
        unsigned a, b, c, d;
        sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        config.IpAddress[0] = BYTE(a), config.IpAddress[1] = BYTE(b);
        config.IpAddress[2] = BYTE(c), config.IpAddress[3] = BYTE(d);
        logic->Ports.AddPortEntry(address, config);
    }

    // These are static because they are created once in SetUpTestSuite and shared by every test.
    static RunningProgram* program;
    static FakeMainView* view;
    static MainLogic* logic;
    // Each test object gets its own clock, run at `kWarp`, and its own recorder of the message
    // boxes shown.
    WarpClock clock{kWarp};
    MessageRecorder messages;
    std::unique_ptr<sim::NetPrinter> printer;
};

RunningProgram* EthernetEndToEnd::program = nullptr;
FakeMainView* EthernetEndToEnd::view = nullptr;
MainLogic* EthernetEndToEnd::logic = nullptr;

// The printer reports model IV. Get must check radio button 4, show the name, and send exactly
// three requests, in this order: identify, read model, read name.
TEST_F(EthernetEndToEnd, GetReadsTheModelAndName) {
    sim::PrinterOptions engine;
    engine.Model = sim::kModelIV;
    ASSERT_TRUE(StartPrinter("127.0.0.61", engine));
    logic->GetButtonClick();

    messages.ExpectOnly("Getting information was successful.", "Information", view->Owner);
    EXPECT_EQ(ModelButton::RadioButton4, view->Checked);
    EXPECT_EQ("KV-X7310IV", view->Name);
    EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->TcpReceived());
}

TEST_F(EthernetEndToEnd, PrintTestPrintsOneLine) {
    ASSERT_TRUE(StartPrinter("127.0.0.62"));
    // Print sends only the identify request and then the test text, and the simulator's printed
    // output must be that single line.
    logic->PrintButtonClick();

    messages.ExpectOnly("Test print was successful.", "Information", view->Owner);
    EXPECT_EQ(kIdentify + kTestText, printer->TcpReceived());
    EXPECT_EQ("Printer Model Setting Utility Test Print.\n", printer->Printed());
}

// Each row starts a fresh printer in a model other than the target, so Set must really change it
// and survive the printer's restart.
TEST_F(EthernetEndToEnd, SetChangesTheModelAcrossTheRestart) {
    struct Row {
        ModelButton ticked;
        int model;
        const char* name;
    };
    const Row rows[] = {{ModelButton::RadioButton4, sim::kModelIV, "KV-X7310IV"},
                        {ModelButton::RadioButton3, sim::kModelIII, "KV-X7310III"},
                        {ModelButton::RadioButton5, sim::kModelV, "KV-X7310V"}};
    const char* addresses[] = {"127.0.0.63", "127.0.0.64", "127.0.0.65"};
    int i = 0;
    for (const Row& r : rows) {
        sim::PrinterOptions engine;
        // Targeting IV starts the printer in V; targeting III or V starts it in IV.
        engine.Model = r.model == sim::kModelIV ? sim::kModelV : sim::kModelIV;
        ASSERT_TRUE(StartPrinter(addresses[i++], engine));
        // The recorder lives for the whole test, so earlier rows' boxes are cleared before each
        // click.
        messages.Shown.clear();
        view->Checked = r.ticked;
        logic->SetButtonClick();

        SCOPED_TRACE(r.name);
        messages.ExpectOnly("The setting change succeeded.", "Information", view->Owner);
        EXPECT_EQ(r.model, printer->Model());
        EXPECT_EQ(r.ticked, view->Checked);
        EXPECT_EQ(r.name, view->Name);
        // Exactly one restart, and on the wire the setup-mode write comes first, followed by a
        // fresh read of the model and name after the restart.
        EXPECT_EQ(1, printer->Restarts());
        EXPECT_EQ(kIdentify + kEnterSetup + WriteModel(r.model) + kLeaveSetup + kReadModel +
                      kReadName,
                  printer->TcpReceived());
        // The progress bar must finish at 100 with all controls enabled again.
        EXPECT_EQ(100, view->Progress.back());
        EXPECT_TRUE(view->AllEnabled(true));
    }
}

// Each row pairs a button with one fault, injected either in the printer engine (`engine`) or in
// the network layer (`network`), and the one message box that must result. Rows with `{}` use the
// default engine.
TEST_F(EthernetEndToEnd, EachFailureEndsInItsMessage) {
    struct Row {
        const char* what;
        void (MainLogic::*click)();
        sim::PrinterOptions engine;
        const char* text;
        const char* title;
        void (*network)(sim::NetPrinterOptions&) = nullptr;
    };
    // Builds a default PrinterOptions and applies one change to it, so each row names only the
    // field it alters.
    auto with = [](auto change) {
        sim::PrinterOptions o;
        change(o);
        return o;
    };
    const Row rows[] = {
        {"silent printer", &MainLogic::GetButtonClick,
         with([](sim::PrinterOptions& o) { o.Silent = true; }),
         "Communication error.Can not recognize KV-X7310V.", "Error"},
        {"another printer", &MainLogic::PrintButtonClick,
         with([](sim::PrinterOptions& o) { o.WrongIdentify = true; }),
         "Communication error.Can not recognize KV-X7310V.", "Error"},
        {"status block before every reply", &MainLogic::GetButtonClick,
         with([](sim::PrinterOptions& o) { o.StatusBeforeReplies = true; }),
         "Communication error.Can not recognize KV-X7310V.", "Error"},
        {"garbled replies", &MainLogic::GetButtonClick,
         with([](sim::PrinterOptions& o) { o.Garbage = true; }),
         "Communication error.Can not recognize KV-X7310V.", "Error"},
        {"model refused", &MainLogic::SetButtonClick,
         with([](sim::PrinterOptions& o) { o.RefuseNewModel = true; }),
         "The printer did not accept the new setting.", "Error"},
        {"XON and XOFF inside replies", &MainLogic::GetButtonClick,
         with([](sim::PrinterOptions& o) { o.XonXoffInReplies = true; }),
         "Getting information was successful.", "Information"},
        {"name longer than the receive buffer", &MainLogic::GetButtonClick,
         with([](sim::PrinterOptions& o) { o.OverlongNameText = true; }),
         "Getting information was successful.", "Information"},
        {"connection dropped in the middle of a reply",
         &MainLogic::GetButtonClick,
         {},
         "Communication error.Can not recognize KV-X7310V.",
         "Error",
         [](sim::NetPrinterOptions& o) { o.DropMidReply = true; }},
        {"reply bytes trickling in",
         &MainLogic::GetButtonClick,
         {},
         "Getting information was successful.",
         "Information",
         [](sim::NetPrinterOptions& o) { o.TrickleMs = 5; }},
        {"readiness answer split over two datagrams",
         &MainLogic::GetButtonClick,
         {},
         "Getting information was successful.",
         "Information",
         [](sim::NetPrinterOptions& o) { o.SplitDatagrams = true; }},
        {"interface reports not ready",
         &MainLogic::PrintButtonClick,
         {},
         "Test print was successful.",
         "Information",
         [](sim::NetPrinterOptions& o) { o.NotReady = true; }},
        {"connection reset right after the identify reply",
         &MainLogic::PrintButtonClick,
         {},
         "This utility can't send data to printer.",
         "Error",
         [](sim::NetPrinterOptions& o) { o.ResetAfterIdentify = true; }},
        {"status blocks without end after the restart", &MainLogic::SetButtonClick,
         with([](sim::PrinterOptions& o) { o.EndlessStatusAfterRestart = true; }),
         "This utility can't get data from printer.", "Error"},
        {"read-back byte of no model", &MainLogic::SetButtonClick,
         with([](sim::PrinterOptions& o) { o.ReadBackByte = 0x7F; }),
         "The printer did not accept the new setting.", "Error"},
        {"interface does not answer the readiness query",
         &MainLogic::GetButtonClick,
         {},
         "This utility can't open communication port.",
         "Error",
         [](sim::NetPrinterOptions& o) { o.NoUdpAnswer = true; }},
    };
    // Addresses of their own: the window tests serve 127.0.0.81 meanwhile.
    int host = 140;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string address = "127.0.0." + std::to_string(host++);
        ASSERT_TRUE(StartPrinter(address.c_str(), r.engine, r.network));
        messages.Shown.clear();
        // The name is preset to a known value so the check after the loop can tell whether any row
        // overwrote it.
        view->Checked = ModelButton::RadioButton4;
        view->Name = "before";
        (logic->*r.click)();
        messages.ExpectOnly(r.text, r.title, view->Owner);
        EXPECT_TRUE(view->AllEnabled(true));
        // Each printer is stopped before the next row starts another one.
        printer->Stop();
    }
    // The over-long name left the label alone.
    EXPECT_EQ("before", view->Name);
}

// A printer whose model reply grows by a byte every 15 s and never ends:
// Get gives up on it within a minute, closes the port and shows its message.
TEST_F(EthernetEndToEnd, AModelReplyWithoutEndEndsGetWithinAMinute) {
    // One growth step of 15000 / 50 = 300 ms in real time equals 15 s of program time under the
    // warp.
    ASSERT_TRUE(StartPrinter("127.0.0.170", {}, [](sim::NetPrinterOptions& o) {
        o.EndlessModelReplyMs = static_cast<int>(15000 / kWarp);
    }));
    messages.Shown.clear();
    const DWORD start = seam::TickCount();
    logic->GetButtonClick();
    // The elapsed time, measured through the seam clock, must stay under 60000 ticks.
    EXPECT_LT(seam::TicksSince(start), 60000u);
    messages.ExpectOnly("This utility can't get data from printer.", "Error", view->Owner);
    EXPECT_TRUE(view->AllEnabled(true));
    // Because the model reply never completes, the name request must never be sent.
    EXPECT_EQ(kIdentify + kReadModel, printer->TcpReceived()) << "no name asked";
    printer->Stop();
}

TEST_F(EthernetEndToEnd, NoPrinterAtTheAddressCannotBeOpened) {
    // No printer is started at this address, so Get cannot open the port and shows the open error.
    Select("127.0.0.90");
    logic->GetButtonClick();
    messages.ExpectOnly("This utility can't open communication port.", "Error", view->Owner);
}

} // namespace
