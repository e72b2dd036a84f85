// The conversations end to end over real serial and parallel lines:
// pseudo-terminal pairs registered under Wine's Ports key, whose far ends are
// served by the simulated printer (run through tests/serial/with_pty.sh).
#include "app/main_logic.h"

#include "seam/device_files.h"
#include "seam/dos_devices.h"
#include "seam/override.h"
#include "serial/spooler_redirect.h"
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
    messages.ExpectOnly("Getting information was successful.", "Information", view->Owner);
    EXPECT_EQ(ModelButton::RadioButton3, view->Checked);
    EXPECT_EQ("KV-X7310III", view->Name);
    EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->Received());
}

TEST_F(SerialEndToEnd, SetWritesTheModelAndReadsItBack) {
    StartPrinter();
    view->Checked = ModelButton::RadioButton4;
    logic->SetButtonClick();
    messages.ExpectOnly("The setting change succeeded.", "Information", view->Owner);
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
    messages.ExpectOnly("Test print was successful.", "Information", view->Owner);
    EXPECT_TRUE(printer->WaitReceived(kIdentify.size() + kTestText.size(), 2000));
    EXPECT_EQ(kIdentify + kTestText, printer->Received());
}

TEST_F(SerialEndToEnd, ASilentPrinterIsNotRecognised) {
    sim::PrinterOptions options;
    options.Silent = true;
    StartPrinter(options);
    logic->GetButtonClick();
    messages.ExpectOnly("Communication error.Can not recognize KV-X7310V.", "Error", view->Owner);
}

TEST_F(SerialEndToEnd, ARefusedModelIsReported) {
    sim::PrinterOptions options;
    options.RefuseNewModel = true;
    StartPrinter(options);
    view->Checked = ModelButton::RadioButton3;
    logic->SetButtonClick();
    messages.ExpectOnly("The printer did not accept the new setting.", "Error", view->Owner);
    EXPECT_EQ(ModelButton::RadioButton5, view->Checked);
    EXPECT_TRUE(view->AllEnabled(true));
}

// The redirect around the system's own DOS names and devices: the DOS name
// may list the spooler's pipe first, as on a PC whose spooler serves the
// port, then the targets the system gives it. The alias calls are recorded
// and answered, never passed on (under 32-bit Wine they overrun its stack).
// Under Wine nothing reaches them and the port opens by its own name.
// Elsewhere the alias is defined to the first target that is no pipe and is
// the only path opened; the system never saw it, so the open is passed to
// the port's own name, the device the alias points at. The next
// conversation removes the alias by its exact target before defining it
// again.
TEST_F(SerialEndToEnd, UnderWineNoAliasIsDefinedOrRemovedAndThePortOpensByItsName) {
    struct Row {
        bool parallel;
        bool wine;
        bool pipeFirst;
    } rows[] = {
        // port kind, what the Wine check answers, the spooler's pipe listed first
        {false, true, true},
        {false, false, false},
        {false, false, true},
        {true, true, true},
        {true, false, false},
        {true, false, true},
    };
    const seam::DosDevices realDos = seam::DosDevices::Real();
    const seam::DeviceFiles realFiles = seam::DeviceFiles::Real();
    for (const Row& row : rows) {
        const std::string host = row.parallel ? "LPT" + std::to_string(HostLptNumber())
                                              : "COM" + std::to_string(HostComNumber());
        const std::string alias = row.parallel ? "LptPortName" : "ComPortName";
        const std::string label = host + (row.wine ? " under Wine" : " on Windows") +
                                  (row.pipeFirst ? ", the spooler's pipe first" : "");
        char systemTargets[4160] = {};
        ASSERT_NE(0u, realDos.QueryDosDeviceA(host.c_str(), systemTargets, sizeof(systemTargets)))
            << label;
        const std::string target = systemTargets;

        std::vector<std::string> aliasCalls, opened;
        seam::Override<seam::DosDevices> dos;
        dos->RunsUnderWine = [&] { return row.wine; };
        dos->QueryDosDeviceA = [&](LPCSTR name, LPSTR targets, DWORD size) -> DWORD {
            std::string pipe = "\\Device\\NamedPipe\\Spooler\\" + host;
            if (!row.pipeFirst || host != name || size <= pipe.size() + 1)
                return realDos.QueryDosDeviceA(name, targets, size);
            std::memcpy(targets, pipe.c_str(), pipe.size() + 1);
            DWORD rest = static_cast<DWORD>(size - pipe.size() - 1);
            DWORD n = realDos.QueryDosDeviceA(name, targets + pipe.size() + 1, rest);
            return n ? static_cast<DWORD>(pipe.size() + 1 + n) : 0;
        };
        dos->DefineDosDeviceA = [&](DWORD flags, LPCSTR name, LPCSTR to) {
            aliasCalls.push_back(
                std::string(flags & DDD_REMOVE_DEFINITION ? "remove " : "define ") + name + " -> " +
                (to ? to : "<null>"));
            return TRUE;
        };
        seam::Override<seam::DeviceFiles> files;
        files->CreateFileA = [&](LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                 DWORD how, DWORD flags, HANDLE model) {
            opened.push_back(path);
            const std::string device = path == "\\\\.\\" + alias ? "\\\\.\\" + host : path;
            return realFiles.CreateFileA(device.c_str(), access, share, sa, how, flags, model);
        };

        messages.Shown.clear();
        printer.reset();
        StartPrinter({}, row.parallel ? LptPrinterComNumber() : PrinterComNumber());
        if (row.parallel)
            UseParallelPort();
        else
            SetUp(); // selects the COM entry again
        logic->GetButtonClick();
        logic->PrintButtonClick();
        ASSERT_EQ(2u, messages.Shown.size()) << label;
        EXPECT_EQ("Getting information was successful.", messages.Shown[0].Text) << label;
        EXPECT_EQ("Test print was successful.", messages.Shown[1].Text) << label;
        const std::string line = kIdentify + kReadModel + kReadName + kIdentify + kTestText;
        EXPECT_TRUE(printer->WaitReceived(line.size(), 2000)) << label;
        EXPECT_EQ(line, printer->Received()) << label;

        const std::string own = "\\\\.\\" + host, viaAlias = "\\\\.\\" + alias;
        if (row.wine) {
            EXPECT_EQ(std::vector<std::string>(), aliasCalls) << label;
            EXPECT_EQ(std::vector<std::string>({own, own}), opened) << label;
        } else {
            const std::string define = "define " + alias + " -> " + target;
            EXPECT_EQ(
                std::vector<std::string>({define, "remove " + alias + " -> " + target, define}),
                aliasCalls)
                << label;
            EXPECT_EQ(std::vector<std::string>({viaAlias, viaAlias}), opened) << label;
        }
        RemovePortAlias(alias.c_str()); // the next row starts with no alias known
    }
}

TEST_F(SerialEndToEnd, GetSetAndPrintTestOverTheParallelLine) {
    sim::PrinterOptions options;
    options.Model = sim::kModelIII;
    StartPrinter(options, LptPrinterComNumber());
    UseParallelPort();

    logic->GetButtonClick();
    messages.ExpectOnly("Getting information was successful.", "Information", view->Owner);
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
    messages.ExpectOnly("This utility can't open communication port.", "Error", view->Owner);
}

} // namespace
