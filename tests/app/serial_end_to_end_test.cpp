// The conversations end to end over real serial and parallel lines:
// pseudo-terminal pairs registered under Wine's Ports key, whose far ends are
// served by the simulated printer (run through tests/serial/with_pty.sh).
#include "app/main_logic.h"

#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "seam/override.h"
#include "tests/app/fake_main_view.h"
#include "tests/app/running_program.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/message_recorder.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/app/warp_clock.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
        if (HostComNumber() == 0 || PrinterComNumber() == 0 || HostLptNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal lines; run through with_pty.sh";
        // The COM entry as the Add Port dialog makes it: 19200 bps, no parity.
        PORTCONFIG config = logic->Ports.CurrentPort;
        config.PortType = PORT_SERIAL;
        config.ComPort = HostComNumber() - 1;
        config.BaudRateCode = 4;
        config.ParityCode = 0;
        logic->Ports.AddPortEntry("COM" + std::to_string(HostComNumber()), config);
        view->Name.clear();
    }

    void StartPrinter(const sim::PrinterOptions& options = {}, int comNumber = PrinterComNumber()) {
        printer = std::make_unique<PtyPrinter>(comNumber, options);
        ASSERT_TRUE(printer->IsOpen());
    }

    // The LPT entry as the Add Port dialog makes it, selected.
    void UseParallelPort() {
        PORTCONFIG config = logic->Ports.CurrentPort;
        config.PortType = PORT_PARALLEL;
        config.LptPort = HostLptNumber() - 1;
        logic->Ports.AddPortEntry("LPT" + std::to_string(HostLptNumber()), config);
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

// The alias path itself: the alias is defined to the first target the
// system gives the port that is no pipe. Wine defines the alias but cannot
// open it (error 2), so the port's own name follows, unless that name leads
// to a pipe, as on a PC whose spooler serves the port (its pipe listed
// first): a pipe is never opened as the port. On Windows the alias opens
// and is the only path tried.
TEST_F(SerialEndToEnd, ARedirectedPortIsTriedThroughTheAliasFirst) {
    StartPrinter();
    for (bool pipeFirst : {true, false}) {
        SCOPED_TRACE(pipeFirst ? "the spooler's pipe listed first" : "the system's targets only");
        messages.Shown.clear();
        const std::string host = "COM" + std::to_string(HostComNumber());
        const seam::DosDevices realDos = seam::DosDevices::Real();
        const seam::DeviceFiles realFiles = seam::DeviceFiles::Real();
        char systemTargets[4160] = {};
        ASSERT_NE(0u, realDos.QueryDosDeviceA(host.c_str(), systemTargets, sizeof(systemTargets)));

        std::vector<std::string> aliasTargets, opened;
        seam::Override<seam::DosDevices> dos;
        dos->QueryDosDeviceA = [&](LPCSTR name, LPSTR targets, DWORD size) -> DWORD {
            std::string pipe = "\\Device\\NamedPipe\\Spooler\\" + host;
            if (!pipeFirst || host != name || size <= pipe.size() + 1)
                return realDos.QueryDosDeviceA(name, targets, size);
            std::memcpy(targets, pipe.c_str(), pipe.size() + 1);
            DWORD rest = static_cast<DWORD>(size - pipe.size() - 1);
            DWORD n = realDos.QueryDosDeviceA(name, targets + pipe.size() + 1, rest);
            return n ? static_cast<DWORD>(pipe.size() + 1 + n) : 0;
        };
        dos->DefineDosDeviceA = [&](DWORD flags, LPCSTR name, LPCSTR target) {
            if (!(flags & DDD_REMOVE_DEFINITION))
                aliasTargets.push_back(std::string(name) + " -> " + target);
            return realDos.DefineDosDeviceA(flags, name, target);
        };
        seam::Override<seam::DeviceFiles> files;
        files->CreateFileA = [&](LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                 DWORD how, DWORD flags, HANDLE model) {
            opened.push_back(path);
            return realFiles.CreateFileA(path, access, share, sa, how, flags, model);
        };

        logic->GetButtonClick();
        EXPECT_EQ(std::vector<std::string>{"ComPortName -> " + std::string(systemTargets)},
                  aliasTargets);
        if (pipeFirst) {
            ExpectOneMessage("This utility can't open communication port.", "Error");
            EXPECT_EQ(std::vector<std::string>({"\\\\.\\ComPortName"}), opened);
        } else {
            ExpectOneMessage("Getting information was successful.", "Information");
            EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->Received());
            EXPECT_EQ(std::vector<std::string>({"\\\\.\\ComPortName", "\\\\.\\" + host}),
                      opened);
        }
    }
}

TEST_F(SerialEndToEnd, GetSetAndPrintTestOverTheParallelLine) {
    sim::PrinterOptions options;
    options.Model = sim::kModelIII;
    StartPrinter(options, LptPrinterComNumber());
    UseParallelPort();

    logic->GetButtonClick();
    ExpectOneMessage("Getting information was successful.", "Information");
    EXPECT_EQ(ModelButton::RadioButton3, view->Checked);
    EXPECT_EQ("KV-X7310III", view->Name);
    std::string line = kIdentify + kReadModel + kReadName;
    EXPECT_EQ(line, printer->Received());

    logic->PrintButtonClick();
    line += kIdentify + kTestText;
    EXPECT_TRUE(printer->WaitReceived(line.size(), 2000));
    EXPECT_EQ(line, printer->Received());

    view->Checked = ModelButton::RadioButton4;
    logic->SetButtonClick();
    ASSERT_EQ(3u, messages.Shown.size());
    EXPECT_EQ("Test print was successful.", messages.Shown[1].Text);
    EXPECT_EQ("The setting change succeeded.", messages.Shown[2].Text);
    EXPECT_EQ(ModelButton::RadioButton4, view->Checked);
    EXPECT_EQ("KV-X7310IV", view->Name);
    line += kIdentify + kEnterSetup + WriteModel(2) + kLeaveSetup + kReadModel + kReadName;
    EXPECT_EQ(line, printer->Received());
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
