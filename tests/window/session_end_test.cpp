// Logging off or shutting down while the utility runs: the messages the
// system sends, given to the real main window under Wine, with the test
// service installed in the prefix under the name of one of the maker's
// services.
#include "window/main_form.h"
#include "app/port_service.h"
#include "port/flat_port.h"
#include "tests/app/installed_service.h"
#include "tests/app/scripted_printer.h"
#include "tests/support/fake_clock.h"
#include "tests/ui/toolkit_fixture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

const char kService[] = "DraxoLumet";

// The test service's program, as a path of the prefix's Z: drive.
std::string ServiceBinary() {
    std::string path = "Z:" + std::string(DIDEZIR_TEST_SERVICE);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Runs once from a timer while Set's wait lets the message loop run.
std::function<void()> gDuringSet;
void CALLBACK DuringSetTick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (auto probe = gDuringSet) {
        gDuringSet = nullptr;
        probe();
    }
}

class SessionEndTest : public ui_testing::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ASSERT_TRUE(service_.Installed);
        ASSERT_EQ(1, ControlPortService(ServiceStart, kService));
        Main = std::make_unique<TMainForm>(
            [](MainLogic& logic) { logic.InstallMakers = PrinterPorts::Install; });
        MainForm = Main.get();
        PORTCONFIG com1 = Main->Logic.Ports.CurrentPort;
        Main->Logic.Ports.AddPortEntry("COM1", com1);
        Main->Logic.PortComboBoxChange();
        Main->Show();
    }
    void TearDown() override {
        Main.reset();
        MainForm = nullptr;
        PrinterPorts::Uninstall();
        ToolkitTest::TearDown();
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return SendMessageA(Main->Handle(), message, wParam, lParam);
    }

    // Clicks Set and runs probe during its wait (on a fast clock).
    void DuringSet(std::function<void()> probe) {
        testing_support::FakeClock clock{1700000000, 10};
        gDuringSet = std::move(probe);
        SetTimer(nullptr, 0, 1, DuringSetTick);
        SendMessageA(Main->SetButton.Handle(), BM_CLICK, 0, 0);
    }

    // Sends WM_ENDSESSION from inside a running Set (its wait) or Get (its
    // reply reader) and checks that the conversation ended first.
    void EndSessionInside(bool duringSet);

    std::unique_ptr<TMainForm> Main;

  private:
    InstalledService service_{kService, ServiceBinary(), nullptr};
};

TEST_F(SessionEndTest, StartUpStoppedTheService) {
    EXPECT_EQ(DWORD(SERVICE_STOPPED), StateOf(kService));
}

TEST_F(SessionEndTest, TheSessionMayEndWhileNoSetRuns) {
    EXPECT_EQ(TRUE, Send(WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(TRUE, Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_FALSE(app_->Terminated());
}

TEST_F(SessionEndTest, WhileSetRunsTheSessionIsAskedToWait) {
    LRESULT answer = TRUE;
    DuringSet([&] { answer = Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); });
    EXPECT_EQ(FALSE, answer);
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("The setting change succeeded.", Shown[0].Text) << "Set ran to its end";
    EXPECT_EQ(DWORD(SERVICE_STOPPED), StateOf(kService)) << "the utility still runs";
    EXPECT_EQ(TRUE, Send(WM_QUERYENDSESSION, 0, 0)) << "once Set is over";
}

TEST_F(SessionEndTest, TheEndOfTheSessionGivesTheServicesAndPortsBack) {
    Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), StateOf(kService));
    for (int type = 0; type < kPortTypeCount; ++type)
        EXPECT_EQ(nullptr, PortTable[type]) << type;
    EXPECT_EQ(0, PortCount);
    EXPECT_TRUE(app_->Terminated());
}

// The end of the session may be handled inside a running conversation: in
// Set's wait, or in the reply reader's look at the queue, which lets a
// message sent from another thread in. The conversation ends first, its
// port closed and no message shown, then the exit work runs.
void SessionEndTest::EndSessionInside(bool duringSet) {
    ScriptedPrinter& printer = *PrinterPorts::Printers[PORT_SERIAL];
    // Whether the port was closed while its transport still lived.
    auto closedAlive = std::make_shared<bool>(false);
    printer.CloseFails = [closedAlive](int) {
        *closedAlive = ScriptedPrinter::Destroyed.empty();
        return false;
    };
    ScriptedPrinter::Destroyed.clear();
    if (duringSet) {
        DuringSet([&] { Send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF); });
    } else {
        // The identify reply begins and never ends. The reader looks at the
        // queue after every byte, so a byte comes once the system's message
        // waits there: never so many that the block overflows first, however
        // late the other thread runs.
        HANDLE reading = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        printer.EditReply = [](const Bytes&, Bytes& reply) { reply = {0x37}; };
        printer.OnRead = [&printer, reading] {
            SetEvent(reading);
            if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)
                printer.Pending.push_back(0x41);
        };
        HWND window = Main->Handle();
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        std::thread system([window, reading, delivered] {
            WaitForSingleObject(reading, 10000);
            SendMessageA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            *delivered = true;
        });
        SendMessageA(Main->GetButton.Handle(), BM_CLICK, 0, 0);
        // Should Get end without letting the message in, it still gets
        // through here (and the checks below fail) instead of both threads
        // waiting on each other.
        for (DWORD start = GetTickCount(); !*delivered && GetTickCount() - start < 10000;) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            Sleep(1);
        }
        system.join();
        CloseHandle(reading);
    }
    EXPECT_TRUE(Shown.empty()) << Shown[0].Text;
    EXPECT_TRUE(*closedAlive) << "the port is closed before its transport goes";
    EXPECT_EQ(DWORD(SERVICE_RUNNING), StateOf(kService));
    EXPECT_EQ(nullptr, PortTable[PORT_SERIAL]);
    EXPECT_TRUE(app_->Terminated());
}

TEST_F(SessionEndTest, TheSessionsEndInSetsWaitEndsSetFirst) {
    EndSessionInside(true);
}

TEST_F(SessionEndTest, TheSessionsEndInTheReplyReaderEndsGetFirst) {
    EndSessionInside(false);
}

TEST_F(SessionEndTest, ASessionEndThatWasCalledOffChangesNothing) {
    Send(WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(DWORD(SERVICE_STOPPED), StateOf(kService));
    EXPECT_NE(nullptr, PortTable[PORT_SERIAL]);
    EXPECT_FALSE(app_->Terminated());
}

} // namespace
