// The main window driven through its real controls: its design, Get, Set and
// Print Test against scripted printers, the Add Port dialog run from its
// button, closing during Set, F1 and Exit.
#include "tests/window/window_fixture.h"

#include "app/printer_commands.h"
#include "tests/ui/layout_check.h"
#include "ui/font.h"

#include <algorithm>

using ui_testing::WhenShown;
using ui_testing::WindowTest;

namespace {

// Runs probe once from a timer while a long handler (Set's wait) lets the
// message loop run.
std::function<void()> gProbe;
// Kills its own timer before anything else, so the probe runs at most once even when the busy loop
// keeps pumping messages past later ticks.
void CALLBACK ProbeTick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (gProbe) {
        // The probe is copied and gProbe cleared before the call, so a stray later tick finds
        // nothing to run and a probe that sets a new gProbe is not wiped out afterwards.
        auto probe = gProbe;
        gProbe = nullptr;
        probe();
    }
}

// Compares font handles, so it only holds when the control uses the toolkit's bold font object
// itself, not another font that looks the same.
bool HasBoldFont(TControl& c) {
    return reinterpret_cast<HFONT>(SendMessageA(c.Handle(), WM_GETFONT, 0, 0)) == ToolkitFont(true);
}

// Matches a whole recorded wire line exactly, so expected lines must carry the same "> " prefix
// and hex spacing as the scripted printer's log.
bool WireHas(ScriptedPrinter& printer, const std::string& line) {
    return std::find(printer.Wire.begin(), printer.Wire.end(), line) != printer.Wire.end();
}

TEST_F(WindowTest, MainWindowIsLaidOutAsDesigned) {
    // Two entries in Open's list give the two USB devices whose items are checked at the end of
    // this test.
    Open({true, true});
    TMainForm& m = *Main;
    EXPECT_EQ(m.Caption(), "KV-X7310V Printer Model Setting Utility Ver.1.00");
    EXPECT_EQ(m.ClientWidth(), 468);
    EXPECT_EQ(m.ClientHeight(), 286);
    LONG style = GetWindowLongA(m.Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) << "close box only";

    // control, left, top, width, height, caption ("-" for none to check)
    struct Row {
        TControl* Control;
        TBounds Bounds;
        // Doubles as the name in failure messages; "-" skips the caption and bold-font checks,
        // while "" still demands an empty caption, as for Label2 before any Get.
        const char* Caption;
    } rows[] = {
        {&m.PortLabel, {40, 11, 24, 13}, "Port"},
        {&m.PortComboBox, {96, 8, 210, 21}, "-"},
        {&m.AddButton, {326, 8, 128, 28}, "Add Port"},
        {&m.Label1, {40, 43, 87, 13}, "Current Setting"},
        {&m.Label2, {160, 43, 3, 13}, ""},
        {&m.GroupBox, {32, 70, 274, 104}, "Select Printer Model"},
        {&m.RadioButton5, {80, 24, 129, 17}, "KV-X7310V"},
        {&m.RadioButton4, {80, 47, 129, 17}, "KV-X7310IV"},
        {&m.RadioButton3, {80, 70, 129, 17}, "KV-X7310III"},
        {&m.GetButton, {326, 70, 128, 28}, "Get"},
        {&m.SetButton, {326, 104, 128, 58}, "Set"},
        {&m.ProgressBar, {32, 192, 422, 22}, "-"},
        {&m.Bevel1, {0, 228, 465, 2}, "-"},
        {&m.PrintButton, {32, 240, 128, 28}, "Print Test"},
        {&m.ExitButton, {326, 240, 128, 28}, "Exit"},
    };
    for (const Row& row : rows) {
        TBounds b = row.Control->Bounds();
        std::string name = row.Caption;
        EXPECT_EQ(b.Left, row.Bounds.Left) << name;
        EXPECT_EQ(b.Top, row.Bounds.Top) << name;
        if (row.Control != &m.Label1 && row.Control != &m.PortLabel) {
            // Labels widen to their bold caption.
            EXPECT_EQ(b.Width, row.Bounds.Width) << name;
        }
        EXPECT_EQ(b.Height, row.Bounds.Height) << name;
        // Every row with a caption to check is also checked for the bold font, so Label2 with its
        // empty caption must be bold too.
        if (name != "-") {
            EXPECT_EQ(row.Control->Caption(), name);
            EXPECT_TRUE(HasBoldFont(*row.Control)) << name;
        }
    }
    // Before any Get, the first model button is ticked and the bar is empty.
    EXPECT_TRUE(m.RadioButton5.Checked());
    EXPECT_EQ(m.ProgressBar.Position(), 0);

    // Two USB devices: their items, the last one selected, everything usable.
    ASSERT_EQ(m.PortComboBox.Items().Count(), 2);
    EXPECT_EQ(m.PortComboBox.Items()[0], "USB-000");
    // Text rather than an index: the selection is the second item, USB-001.
    EXPECT_EQ(m.PortComboBox.Text(), "USB-001");
    for (TControl* c : std::initializer_list<TControl*>{
             &m.AddButton, &m.SetButton, &m.GetButton, &m.PrintButton, &m.ExitButton,
             &m.PortComboBox, &m.RadioButton5, &m.RadioButton4, &m.RadioButton3}) {
        EXPECT_TRUE(c->Enabled()) << c->Caption();
    }
    EXPECT_NE(m.AltFix(), nullptr) << "made by FormCreate";
}

TEST_F(WindowTest, BothWindowsScaleToTheScreensDpi) {
    // dpi, the Set button's bounds, the Add Port dialog's fourth address
    // field's bounds on its tab, the bold font's height
    struct Row {
        int Dpi;
        // At 144 dpi each design value is multiplied by 144/96 and rounded: Set's 326, 104, 128,
        // 58 become 489, 156, 192, 87, and at 192 dpi simply double.
        TBounds Set;
        // Halves round up: Edit4's width 41 and height 21 at 1.5 times give 61.5 and 31.5,
        // expected as 62 and 32.
        TBounds Edit4;
        // Scales like the bounds: 11 at 96 dpi times 1.5 is 16.5, expected as -17; doubled it is
        // -22.
        int FontHeight;
    } rows[] = {
        {144, {489, 156, 192, 87}, {348, 36, 62, 32}, -17},
        {192, {652, 208, 256, 116}, {464, 48, 82, 42}, -22},
        {96, {326, 104, 128, 58}, {232, 24, 41, 21}, -11},
    };
    Open({true});
    // Shown so the dialog is on screen and moved along with the main window in every row.
    Dialog->Show();
    for (const Row& row : rows) {
        // Each row starts from the dpi the previous row left, so the last row, back at 96, checks
        // that scaling down returns exactly to the design bounds the layout test expects.
        ui_testing::MoveToScreenOfDpi(Main->Handle(), row.Dpi);
        ui_testing::MoveToScreenOfDpi(Dialog->Handle(), row.Dpi);
        for (const auto& check : {std::make_pair(Main->SetButton.Bounds(), row.Set),
                                  std::make_pair(Dialog->Edit4.Bounds(), row.Edit4)}) {
            TBounds got = check.first, want = check.second;
            EXPECT_EQ(got.Left, want.Left) << row.Dpi;
            EXPECT_EQ(got.Top, want.Top) << row.Dpi;
            EXPECT_EQ(got.Width, want.Width) << row.Dpi;
            EXPECT_EQ(got.Height, want.Height) << row.Dpi;
        }
        // Controls of both windows are checked, labels, lists, edits and buttons alike, each
        // expected at the same font height for the row.
        for (TControl* c : std::initializer_list<TControl*>{
                 &Main->Label1, &Main->PortComboBox, &Main->RadioButton3, &Main->ExitButton,
                 &Dialog->Button1, &Dialog->ComboBox13, &Dialog->Edit1, &Dialog->Label4}) {
            EXPECT_EQ(ui_testing::FontHeight(c->Handle()), row.FontHeight) << c->Caption();
        }
        EXPECT_EQ(ui_testing::LayoutFaults(Main->Handle()), std::vector<std::string>()) << row.Dpi;
        // The dialog is checked once per tab, each made active first, so every page is looked at
        // rather than only the one showing.
        for (int i = 0; i < Dialog->PageControl1.PageCount(); ++i) {
            Dialog->PageControl1.SetActivePage(Dialog->PageControl1.Page(i));
            EXPECT_EQ(ui_testing::LayoutFaults(Dialog->Handle()), std::vector<std::string>())
                << row.Dpi << " tab " << i;
        }
    }
}

TEST_F(WindowTest, WithNoPortOnlyAddPortAndExitRespond) {
    // Open with no list gives no port, so only the controls that need no printer may stay usable.
    Open();
    TMainForm& m = *Main;
    EXPECT_EQ(m.PortComboBox.Items().Count(), 0);
    for (TControl* c :
         std::initializer_list<TControl*>{&m.RadioButton5, &m.RadioButton4, &m.RadioButton3,
                                          &m.PrintButton, &m.SetButton, &m.GetButton}) {
        EXPECT_FALSE(c->Enabled()) << c->Caption();
    }
    for (TControl* c :
         std::initializer_list<TControl*>{&m.AddButton, &m.ExitButton, &m.PortComboBox}) {
        EXPECT_TRUE(c->Enabled());
    }
}

TEST_F(WindowTest, GetTicksTheReportedModelAndShowsTheName) {
    Open({true});
    // The scripted printer reports model 2 and this name; Get must turn 2 into a tick on
    // RadioButton4 and put the name in Label2.
    Printer(PORT_USB_DRIVER).Model = 2;
    Printer(PORT_USB_DRIVER).Name = "KV-X7310IV";
    Click(Main->GetButton);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "Getting information was successful.");
    EXPECT_EQ(Shown[0].Title, "Information");
    EXPECT_EQ(Shown[0].Type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(Main->RadioButton4.Checked());
    EXPECT_FALSE(Main->RadioButton5.Checked());
    EXPECT_EQ(Main->Label2.Caption(), "KV-X7310IV");
    EXPECT_GT(Main->Label2.Bounds().Width, 30) << "the name is not cut off";
    // Get leaves the port closed once its conversation is over.
    EXPECT_FALSE(Printer(PORT_USB_DRIVER).IsOpenNow);
}

TEST_F(WindowTest, SetWritesTheTickedModelWhileTheWindowRefusesToClose) {
    // radio button to tick, the model byte written, the item ticked after
    struct Row {
        // A pointer to member lets one loop click each radio button on the same window.
        TRadioButton TMainForm::*Radio;
        const char* Written;
    } rows[] = {
        {&TMainForm::RadioButton5, "> 1D 28 45 04 00 05 7F 00 00"},
        {&TMainForm::RadioButton3, "> 1D 28 45 04 00 05 7F 01 00"},
        {&TMainForm::RadioButton4, "> 1D 28 45 04 00 05 7F 02 00"},
    };
    Open({true});
    TMainForm& m = *Main;
    for (const Row& row : rows) {
        // Both are cleared for each row, so each row sees only its own box and wire lines.
        Shown.clear();
        Printer(PORT_USB_DRIVER).Wire.clear();
        Click(m.*row.Radio);
        ASSERT_TRUE((m.*row.Radio).Checked());

        std::vector<bool> enabledDuringWait;
        bool openAfterClose = false;
        // Runs inside Set's wait: records each of the nine controls' enabled state, then asks the
        // window to close and notes whether it is still visible and the application not
        // terminated.
        gProbe = [&] {
            for (TControl* c : std::initializer_list<TControl*>{
                     &m.AddButton, &m.SetButton, &m.GetButton, &m.PrintButton, &m.ExitButton,
                     &m.PortComboBox, &m.RadioButton5, &m.RadioButton4, &m.RadioButton3}) {
                enabledDuringWait.push_back(c->Enabled());
            }
            // SendMessage handles the close before the next line reads the window state.
            SendMessageA(m.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            openAfterClose = IsWindowVisible(m.Handle()) && !app_->Terminated();
        };
        // Armed before the click: the 1 ms timer can only fire once Set's wait pumps messages, so
        // the probe runs in the middle of Set.
        SetTimer(nullptr, 0, 1, ProbeTick);
        Click(m.SetButton);

        EXPECT_TRUE(WireHas(Printer(PORT_USB_DRIVER), row.Written)) << row.Written;
        ASSERT_EQ(Shown.size(), 1u) << row.Written;
        EXPECT_EQ(Shown[0].Text, "The setting change succeeded.");
        EXPECT_EQ(Shown[0].Title, "Information");
        EXPECT_TRUE((m.*row.Radio).Checked()) << "the model the printer reports";
        EXPECT_EQ(m.ProgressBar.Position(), 100);
        // Nine entries, one per control the probe lists, every one disabled during the wait.
        EXPECT_EQ(enabledDuringWait, std::vector<bool>(9, false)) << row.Written;
        EXPECT_TRUE(openAfterClose) << "closing is refused during Set";
        // Once Set ends the controls are usable again.
        EXPECT_TRUE(m.AddButton.Enabled() && m.SetButton.Enabled() && m.RadioButton3.Enabled());
    }
    // The refused closes leave no termination behind after all three rows.
    EXPECT_FALSE(app_->Terminated());
}

TEST_F(WindowTest, FailuresEndInTheirMessageAndSetGivesTheControlsBack) {
    Open({true});
    TMainForm& m = *Main;
    ScriptedPrinter& printer = Printer(PORT_USB_DRIVER);

    // Every open fails, so Get ends at opening with the first error box.
    printer.OpenFails = [](int) { return true; };
    Click(m.GetButton);
    printer.OpenFails = nullptr;
    // With AcceptsModel false Set ends with kNotAccepted; the button is ticked with SetChecked,
    // and the later check expects RadioButton5 ticked again because the printer still reports the
    // old model.
    printer.AcceptsModel = false;
    m.RadioButton3.SetChecked(true);
    Click(m.SetButton);
    printer.AcceptsModel = true;
    // Only writes of that one command length fail; the test expects Print Test to be the click
    // that fails to send.
    printer.WriteFails = [](const Bytes& command) { return command.size() == 43; };
    Click(m.PrintButton);

    // Three clicks give three boxes, in click order, each titled Error with OK and the error icon.
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[0].Text, printer::kOpenFailed);
    EXPECT_EQ(Shown[1].Text, printer::kNotAccepted);
    EXPECT_EQ(Shown[2].Text, printer::kSendFailed);
    for (const auto& box : Shown) {
        EXPECT_EQ(box.Title, "Error");
        EXPECT_EQ(box.Type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    }
    EXPECT_TRUE(m.RadioButton5.Checked()) << "the printer still reports the old model";
    EXPECT_TRUE(m.AddButton.Enabled() && m.ExitButton.Enabled() && m.SetButton.Enabled());
}

TEST_F(WindowTest, SetGivesUpOnAPrinterThatSendsStatusWithoutEnd) {
    Open({true});
    TMainForm& m = *Main;
    ScriptedPrinter& printer = Printer(PORT_USB_DRIVER);
    // Once restarted, the printer answers the read-back with status bytes,
    // one every few milliseconds, for ever.
    printer.EditReply = [&](const Bytes&, Bytes& reply) {
        // Opens counts port openings; only replies on the second opening, the one after the
        // restart, are emptied.
        if (printer.Opens == 2)
            reply.clear();
    };
    printer.OnRead = [&] {
        // Status bytes begin only once the read-back has gone out on that second opening; each
        // read moves the fake clock 5 ms and queues one more byte, so the reply never finishes and
        // only Set's time limit can end it.
        if (printer.Opens == 2 && WireHas(printer, "> 1D 28 45 02 00 06 7F")) {
            Clock.Advance(5);
            printer.Pending.push_back(0x12);
        }
    };
    m.RadioButton3.SetChecked(true);
    Click(m.SetButton);

    ASSERT_EQ(Shown.size(), 1u);
    // Running out of time surfaces as kReceiveFailed, with the port closed again.
    EXPECT_EQ(Shown[0].Text, printer::kReceiveFailed);
    EXPECT_EQ(Shown[0].Title, "Error");
    EXPECT_FALSE(printer.IsOpenNow);
    EXPECT_TRUE(m.RadioButton3.Checked()) << "the buttons as the user left them";
    for (TControl* c : std::initializer_list<TControl*>{
             &m.AddButton, &m.SetButton, &m.GetButton, &m.PrintButton, &m.ExitButton,
             &m.PortComboBox, &m.RadioButton5, &m.RadioButton4, &m.RadioButton3}) {
        EXPECT_TRUE(c->Enabled()) << c->Caption();
    }
    // Exit ending the application shows that the close refusal is lifted after a Set that failed.
    Click(m.ExitButton);
    EXPECT_TRUE(app_->Terminated()) << "the window can be closed again";
}

TEST_F(WindowTest, PrintTestPrintsTheLineAndSaysSo) {
    Open({true});
    Click(Main->PrintButton);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "Test print was successful.");
    // The whole kTestText array, all of its sizeof bytes, must appear as one written line.
    EXPECT_TRUE(WireHas(
        Printer(PORT_USB_DRIVER),
        "> " + Hex(Bytes(printer::kTestText, printer::kTestText + sizeof printer::kTestText))));
}

TEST_F(WindowTest, AddPortTurnsTheDialogsChoiceIntoAListEntry) {
    Open();
    TMainForm& m = *Main;
    // Found holds the single address the faked network search returns; the third row picks it from
    // the last tab.
    Found = {{10, 1, 2, 3}};
    // What is done in the dialog, the item expected in the port list.
    struct Row {
        const char* What;
        std::function<void()> Act;
        const char* Item;
    } rows[] = {
        {"COM3 at 34800 bps, even parity",
         [&] {
             ClickTab(0);
             // Item 1 of the COM list is COM3, which the checks at the end expect stored as
             // ComPort 2; baud item 4 is expected as code 5 and parity item 2 as code 2.
             Dialog->ComboBox11.SetItemIndex(1);
             Dialog->ComboBox12.SetItemIndex(4);
             Dialog->ComboBox13.SetItemIndex(2);
             // Return with Button1 focused confirms from the keyboard, as Escape cancels in the
             // last row.
             Dialog->Button1.SetFocus();
             Press(VK_RETURN);
         },
         "COM3"},
        {"LPT1",
         [&] {
             ClickTab(1);
             Click(Dialog->Button1);
         },
         "LPT1"},
        {"found address",
         [&] {
             ClickTab(3);
             Click(Dialog->Button1);
         },
         "10.1.2.3"},
        {"cancelled",
         [&] {
             ClickTab(0);
             Press(VK_ESCAPE);
         },
         nullptr},
    };
    int expectedItems = 0;
    for (const Row& row : rows) {
        // WhenShown runs the row's actions once the dialog's handle is shown, while the click on
        // Add Port is still running; Ran proves the dialog did appear.
        WhenShown when([&] { return Dialog->Handle(); }, row.Act);
        // Label2 is filled before each click, so every row, the cancelled one included, shows Add
        // Port clearing the name.
        m.Label2.SetCaption("old name");
        Click(m.AddButton);
        EXPECT_TRUE(when.Ran()) << row.What;
        // A cancelled row adds no item: the count stays where it was and the list's text is not
        // checked.
        if (row.Item) {
            ++expectedItems;
            EXPECT_EQ(m.PortComboBox.Text(), row.Item) << row.What;
        }
        EXPECT_EQ(m.PortComboBox.Items().Count(), expectedItems) << row.What;
        EXPECT_EQ(m.Label2.Caption(), "") << row.What << ": the name is cleared";
        EXPECT_TRUE(m.GetButton.Enabled()) << row.What;
    }
    // Entries follow the order they were added: COM3 first, LPT1 second, the found address third.
    const PORTCONFIG& com3 = m.Logic.Ports.PortEntries[0];
    EXPECT_EQ(com3.PortType, PORT_SERIAL);
    EXPECT_EQ(com3.ComPort, 2);
    EXPECT_EQ(com3.BaudRateCode, 5) << "\"34800 bps\" selects code 5";
    EXPECT_EQ(com3.ParityCode, 2);
    const PORTCONFIG& net = m.Logic.Ports.PortEntries[2];
    EXPECT_EQ(net.PortType, PORT_ETHERNET);
    EXPECT_EQ(net.IpAddress[0], 10);
    EXPECT_EQ(net.IpAddress[3], 3);
    // The last row switched to the COM tab before cancelling, and the dialog still shows it
    // afterwards.
    EXPECT_EQ(Dialog->ActiveTab(), AddPortTab::Com) << "the dialog keeps its tab";
}

TEST_F(WindowTest, F1DoesNothingAndExitEndsTheApplication) {
    Open({true});
    Main->GetButton.SetFocus();
    Press(VK_F1);
    EXPECT_TRUE(Shown.empty());
    EXPECT_FALSE(app_->Terminated());
    Click(Main->ExitButton);
    EXPECT_TRUE(app_->Terminated());
    // Hidden by the time the click returns, before the exit work the message refers to.
    EXPECT_FALSE(IsWindowVisible(Main->Handle())) << "gone before the exit work runs";
    EXPECT_EQ(Main->AltFix(), nullptr) << "FormClose deletes it";
}

} // namespace
