// The whole program's chain behind the real windows over real lines, set up
// as a Wine user sets up a port (run through tests/serial/with_pty.sh): the
// port registered under Wine's Ports key, listed on the Add Port dialog by
// the system's own DOS device names, then Get, Set and Print Test pressed in
// the main window, through the serial or parallel transport to the simulated
// printer at the far end of a pseudo-terminal pair.
#include "tests/window/both_windows_fixture.h"

#include "tests/app/warp_clock.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using ui_testing::RealTransportsWindowTest;
using ui_testing::WhenShown;

namespace {

using namespace wire_bytes;

class LineWindow : public RealTransportsWindowTest {
  protected:
    void SetUp() override {
        if (HostComNumber() == 0 || HostLptNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal lines; run through with_pty.sh";
        RealTransportsWindowTest::SetUp();
    }
    void TearDown() override {
        DestroyWindows();
        printer_.reset();
        RealTransportsWindowTest::TearDown();
    }

    void StartPrinter(int comNumber, int model) {
        sim::PrinterOptions options;
        options.Model = model;
        printer_ = std::make_unique<PtyPrinter>(comNumber, options);
        ASSERT_TRUE(printer_->IsOpen());
    }

    // Opens Add Port on the tab, picks name from the tab's list (on the COM
    // tab at 19200 bps, no parity) and presses OK; returns what the list held.
    std::vector<std::string> AddPort(TTabSheet& tab, TComboBox& list, const std::string& name) {
        TAddPortForm& dialog = *Dialog;
        std::vector<std::string> listed;
        WhenShown when([&] { return dialog.Handle(); },
                       [&] {
                           dialog.PageControl1.SetActivePage(&tab);
                           dialog.FillPortLists();
                           for (int i = 0; i < list.Items().Count(); ++i) {
                               listed.push_back(list.Items()[i]);
                               if (list.Items()[i] == name)
                                   list.SetItemIndex(i);
                           }
                           dialog.ComboBox12.SetItemIndex(3);
                           dialog.ComboBox13.SetItemIndex(0);
                           SendMessageA(dialog.Button1.Handle(), BM_CLICK, 0, 0);
                       });
        Click(Main->AddButton);
        EXPECT_TRUE(when.Ran());
        return listed;
    }

    // Get, Print Test and Set to KV-X7310V against a printer that is a
    // KV-X7310IV, each step's bytes checked as they reach the printer.
    void GetPrintTestAndSet() {
        TMainForm& m = *Main;
        Click(m.GetButton);
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].Text, "Getting information was successful.");
        EXPECT_TRUE(m.RadioButton4.Checked());
        EXPECT_EQ(m.Label2.Caption(), "KV-X7310IV");
        std::string line = kIdentify + kReadModel + kReadName;
        EXPECT_EQ(printer_->Received(), line);

        Click(m.PrintButton);
        ASSERT_EQ(Shown.size(), 2u);
        EXPECT_EQ(Shown[1].Text, "Test print was successful.");
        line += kIdentify + kTestText;
        EXPECT_TRUE(printer_->WaitReceived(line.size(), 2000));
        EXPECT_EQ(printer_->Received(), line);

        {
            // Set's 35 s wait in about 1.4 s.
            WarpClock warp(25);
            Click(m.RadioButton5);
            Click(m.SetButton);
        }
        ASSERT_EQ(Shown.size(), 3u);
        EXPECT_EQ(Shown[2].Text, "The setting change succeeded.");
        EXPECT_TRUE(m.RadioButton5.Checked());
        EXPECT_EQ(m.Label2.Caption(), "KV-X7310V");
        EXPECT_EQ(m.ProgressBar.Position(), 100);
        EXPECT_TRUE(m.AddButton.Enabled() && m.ExitButton.Enabled() && m.GetButton.Enabled());
        line += kIdentify + kEnterSetup + WriteModel(0) + kLeaveSetup + kReadModel + kReadName;
        EXPECT_EQ(printer_->Received(), line);
    }

    std::unique_ptr<PtyPrinter> printer_;
};

TEST_F(LineWindow, TheComTabListsTheRegisteredPortAndTheConversationsRunOverIt) {
    StartPrinter(PrinterComNumber(), sim::kModelIV);
    std::string host = "COM" + std::to_string(HostComNumber());
    std::vector<std::string> listed = AddPort(Dialog->TabSheet1, Dialog->ComboBox11, host);
    EXPECT_NE(std::find(listed.begin(), listed.end(), host), listed.end())
        << "COM tab: " << testing::PrintToString(listed);
    ASSERT_EQ(Main->PortComboBox.Text(), host);
    GetPrintTestAndSet();
}

TEST_F(LineWindow, TheLptTabListsTheRegisteredPortAndTheConversationsRunOverIt) {
    StartPrinter(LptPrinterComNumber(), sim::kModelIV);
    std::string host = "LPT" + std::to_string(HostLptNumber());
    std::vector<std::string> listed = AddPort(Dialog->TabSheet2, Dialog->ComboBox21, host);
    EXPECT_NE(std::find(listed.begin(), listed.end(), host), listed.end())
        << "LPT tab: " << testing::PrintToString(listed);
    ASSERT_EQ(Main->PortComboBox.Text(), host);
    GetPrintTestAndSet();
}

} // namespace
