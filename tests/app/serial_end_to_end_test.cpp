// The conversations end to end over a real serial line: a pseudo-terminal
// pair whose far end is served by the simulated printer (run through
// tests/serial/with_pty.sh).
#include "app/main_logic.h"

#include "tests/app/fake_main_view.h"
#include "tests/app/running_program.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/message_recorder.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/app/warp_clock.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace wire_bytes;

// Set's 35 s wait takes 1.4 s of real time.
constexpr long long kWarp = 25;

class SerialEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        program = new RunningProgram;
        view = &program->View;
        logic = &program->Logic;
    }
    static void TearDownTestSuite() { delete program; }

    void SetUp() override {
        if (HostComNumber() == 0 || PrinterComNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal line; run through with_pty.sh";
        // The COM entry as the Add Port dialog makes it: 19200 bps, no parity.
        PORTCONFIG config = logic->Ports.CurrentPort;
        config.PortType = PORT_SERIAL;
        config.ComPort = HostComNumber() - 1;
        config.BaudRateCode = 4;
        config.ParityCode = 0;
        logic->Ports.AddPortEntry("COM" + std::to_string(HostComNumber()), config);
        view->Name.clear();
    }

    void StartPrinter(const sim::PrinterOptions& options = {}) {
        printer = std::make_unique<PtyPrinter>(PrinterComNumber(), options);
        ASSERT_TRUE(printer->IsOpen());
    }

    void ExpectOneMessage(const std::string& text, const char* title) {
        ASSERT_EQ(1u, messages.Shown.size());
        EXPECT_EQ(text, messages.Shown[0].Text);
        EXPECT_EQ(title, messages.Shown[0].Title);
    }

    static RunningProgram* program;
    static FakeMainView* view;
    static MainLogic* logic;
    WarpClock clock{kWarp};
    MessageRecorder messages;
    std::unique_ptr<PtyPrinter> printer;
};

RunningProgram* SerialEndToEnd::program = nullptr;
FakeMainView* SerialEndToEnd::view = nullptr;
MainLogic* SerialEndToEnd::logic = nullptr;

TEST_F(SerialEndToEnd, GetReadsTheModelAndName) {
    sim::PrinterOptions options;
    options.Model = sim::kModelIII;
    options.XonXoffInReplies = true;
    StartPrinter(options);
    logic->GetButtonClick();
    ExpectOneMessage("Getting information was successful.", "Information");
    EXPECT_EQ(ModelButton::RadioButton3, view->Checked);
    EXPECT_EQ("KV-X7310III", view->Name);
    EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->Received());
}

TEST_F(SerialEndToEnd, SetWritesTheModelAndReadsItBack) {
    StartPrinter();
    view->Checked = ModelButton::RadioButton4;
    logic->SetButtonClick();
    ExpectOneMessage("The setting change succeeded.", "Information");
    EXPECT_EQ(ModelButton::RadioButton4, view->Checked);
    EXPECT_EQ("KV-X7310IV", view->Name);
    EXPECT_EQ(kIdentify + kEnterSetup + std::string("\x1D\x28\x45\x04\x00\x05\x7F\x02\x00", 9) +
                  kLeaveSetup + kReadModel + kReadName,
              printer->Received());
    EXPECT_TRUE(view->AllEnabled(true));
}

TEST_F(SerialEndToEnd, PrintTestPrintsOneLine) {
    StartPrinter();
    logic->PrintButtonClick();
    ExpectOneMessage("Test print was successful.", "Information");
    EXPECT_TRUE(printer->WaitReceived(kIdentify.size() + kTestText.size(), 2000));
    EXPECT_EQ(kIdentify + kTestText, printer->Received());
}

TEST_F(SerialEndToEnd, ASilentPrinterIsNotRecognised) {
    sim::PrinterOptions options;
    options.Silent = true;
    StartPrinter(options);
    logic->GetButtonClick();
    ExpectOneMessage("Communication error.Can not recognize KV-X7310V.", "Error");
}

TEST_F(SerialEndToEnd, ARefusedModelIsReported) {
    sim::PrinterOptions options;
    options.RefuseNewModel = true;
    StartPrinter(options);
    view->Checked = ModelButton::RadioButton3;
    logic->SetButtonClick();
    ExpectOneMessage("The printer did not accept the new setting.", "Error");
    EXPECT_EQ(ModelButton::RadioButton5, view->Checked);
    EXPECT_TRUE(view->AllEnabled(true));
}

TEST_F(SerialEndToEnd, APortThatIsNotThereCannotBeOpened) {
    PORTCONFIG config = logic->Ports.CurrentPort;
    config.PortType = PORT_SERIAL;
    config.ComPort = 199;
    logic->Ports.AddPortEntry("COM200", config);
    logic->GetButtonClick();
    ExpectOneMessage("This utility can't open communication port.", "Error");
}

} // namespace
