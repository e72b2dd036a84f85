// The whole program's chain behind the real windows over a real serial line:
// the COM port picked on the Add Port dialog's COM tab, then Get, Set and
// Print Test pressed in the main window, through the serial transport to the
// simulated printer at the far end of a pseudo-terminal pair (run through
// tests/serial/with_pty.sh).
#include "tests/ui/toolkit_fixture.h"

#include "app/add_port_form.h"
#include "app/main_form.h"
#include "seam/dos_devices.h"
#include "seam/override.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/app/warp_clock.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <memory>
#include <string>

using ui_testing::ToolkitTest;
using ui_testing::WhenShown;

namespace {

using namespace wire_bytes;

class SerialWindow : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        if (HostComNumber() == 0 || PrinterComNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal line; run through with_pty.sh";
        hostName_ = "COM" + std::to_string(HostComNumber());
        // The line's host end is listed as the spooler would leave a port it
        // does not redirect, so the transport opens the device by its name.
        dos_->QueryDosDeviceA = [this](LPCSTR name, LPSTR target, DWORD size) -> DWORD {
            if (hostName_ != name)
                return 0;
            std::string pipe = "\\Device\\NamedPipe\\Spooler\\" + hostName_;
            if (size < pipe.size() + 2)
                return 0;
            lstrcpyA(target, pipe.c_str());
            target[pipe.size() + 1] = '\0';
            return static_cast<DWORD>(pipe.size() + 2);
        };
        main_ = std::make_unique<TMainForm>();
        MainForm = main_.get();
        dialog_ = std::make_unique<TAddPortForm>(main_->Handle(),
                                                 [] { return std::vector<std::string>(); });
        AddPortForm = dialog_.get();
        main_->Show();
    }
    void TearDown() override {
        dialog_.reset();
        AddPortForm = nullptr;
        main_.reset();
        MainForm = nullptr;
        printer_.reset();
        ToolkitTest::TearDown();
    }

    // Picks the host end on the COM tab at 19200 bps, no parity, and presses OK.
    void AddHostPort() {
        TAddPortForm& dialog = *dialog_;
        WhenShown when([&] { return dialog.Handle(); },
                       [&] {
                           dialog.PageControl1.SetActivePage(&dialog.TabSheet1);
                           dialog.FillPortLists();
                           for (int i = 0; i < dialog.ComboBox11.Items().Count(); ++i)
                               if (dialog.ComboBox11.Items()[i] == hostName_)
                                   dialog.ComboBox11.SetItemIndex(i);
                           dialog.ComboBox12.SetItemIndex(3);
                           dialog.ComboBox13.SetItemIndex(0);
                           SendMessageA(dialog.Button1.Handle(), BM_CLICK, 0, 0);
                       });
        SendMessageA(main_->AddButton.Handle(), BM_CLICK, 0, 0);
        EXPECT_TRUE(when.Ran());
    }

    void Click(TControl& c) { SendMessageA(c.Handle(), BM_CLICK, 0, 0); }

    std::string hostName_;
    seam::Override<seam::DosDevices> dos_;
    FakeServiceManager scm_;
    UsbEnumerationFake noUsb_{{}};
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TAddPortForm> dialog_;
    std::unique_ptr<PtyPrinter> printer_;
};

TEST_F(SerialWindow, GetSetAndPrintTestThroughTheWindows) {
    sim::PrinterOptions options;
    options.Model = sim::kModelIV;
    printer_ = std::make_unique<PtyPrinter>(PrinterComNumber(), options);
    ASSERT_TRUE(printer_->IsOpen());
    AddHostPort();
    TMainForm& m = *main_;
    ASSERT_EQ(m.PortComboBox.Text(), hostName_);

    Click(m.GetButton);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "Getting information was successful.");
    EXPECT_TRUE(m.RadioButton4.Checked());
    EXPECT_EQ(m.Label2.Caption(), "KV-X7310IV");

    Click(m.PrintButton);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Text, "Test print was successful.");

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

    EXPECT_EQ(printer_->Received(), kIdentify + kReadModel + kReadName + kIdentify + kTestText +
                                        kIdentify + kEnterSetup + WriteModel(0) + kLeaveSetup +
                                        kReadModel + kReadName);
}

} // namespace
