// The whole program's chain behind the real windows: a port added through
// the Add Port dialog's address fields, then Get, Set and Print Test pressed
// in the main window, over the real Ethernet transport to the simulated
// network printer on loopback.
#include "tests/window/both_windows_fixture.h"

#include "sim/net_printer.h"
#include "tests/app/warp_clock.h"
#include "tests/support/wire_bytes.h"

#include <commctrl.h>

#include <memory>

using ui_testing::RealTransportsWindowTest;
using ui_testing::WhenShown;

namespace {

using namespace wire_bytes;

// Adds Winsock and one simulated network printer, owned by the test, to the shown windows over the
// real transports.
class EthernetWindow : public RealTransportsWindowTest {
  protected:
    void SetUp() override {
        // Winsock starts before the base set-up makes the windows and stops only after the windows
        // and the printer are gone.
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        RealTransportsWindowTest::SetUp();
    }
    void TearDown() override {
        // The windows go first, then the printer, then Winsock, so no socket outlives WSACleanup;
        // the base TearDown's second DestroyWindows finds both pointers empty and does nothing.
        DestroyWindows();
        printer_.reset();
        WSACleanup();
        RealTransportsWindowTest::TearDown();
    }

    // One printer at a time: a second call replaces the first. A failed Start is a non-fatal
    // failure naming the address, and the printer is returned all the same.
    sim::NetPrinter& StartPrinter(const char* address, int model = sim::kModelV) {
        sim::NetPrinterOptions options;
        options.Address = address;
        options.Engine.Model = model;
        options.RestartMs = 500;
        printer_ = std::make_unique<sim::NetPrinter>(options);
        EXPECT_TRUE(printer_->Start()) << address;
        return *printer_;
    }

    // Types the address into the Ethernet tab's fields and presses Enter.
    void AddPort(const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
        TAddPortForm& dialog = *Dialog;
        // The callback runs while the click below is being handled, once the dialog has a window;
        // the Enter it presses closes the dialog, so the click can return.
        WhenShown when(
            [&] { return dialog.Handle(); },
            [&] {
                dialog.PageControl1.SetActivePage(&dialog.TabSheet4);
                TEdit* fields[] = {&dialog.Edit1, &dialog.Edit2, &dialog.Edit3, &dialog.Edit4};
                const std::string* texts[] = {&a, &b, &c, &d};
                for (int i = 0; i < 4; ++i) {
                    fields[i]->SetFocus();
                    // Each field is cleared first, so the typed octet replaces whatever the field
                    // held rather than adding to it.
                    fields[i]->SetText("");
                    Type(*texts[i]);
                }
                Press(VK_RETURN);
            });
        SendMessageA(Main->AddButton.Handle(), BM_CLICK, 0, 0);
        EXPECT_TRUE(when.Ran());
    }

    std::unique_ptr<sim::NetPrinter> printer_;
};

TEST_F(EthernetWindow, GetSetAndPrintTestThroughTheWindows) {
    sim::NetPrinter& printer = StartPrinter("127.0.0.81", sim::kModelIV);
    AddPort("127", "0", "0", "81");
    TMainForm& m = *Main;
    ASSERT_EQ(m.PortComboBox.Text(), "127.0.0.81");
    ASSERT_TRUE(m.GetButton.Enabled());

    Click(m.GetButton);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "Getting information was successful.");
    EXPECT_TRUE(m.RadioButton4.Checked());
    EXPECT_EQ(m.Label2.Caption(), "KV-X7310IV");
    // Get sends exactly these three requests, in this order, and nothing more.
    EXPECT_EQ(printer.TcpReceived(), kIdentify + kReadModel + kReadName);

    Click(m.PrintButton);
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Text, "Test print was successful.");
    EXPECT_EQ(printer.Printed(), "Printer Model Setting Utility Test Print.\n");

    {
        // Set's 75 s wait in about 1.5 s.
        WarpClock warp(50);
        // Both clicks sit inside the warp's scope, so Set's wait runs fast; choosing RadioButton3
        // is what turns the printer into model III below.
        Click(m.RadioButton3);
        Click(m.SetButton);
    }
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[2].Text, "The setting change succeeded.");
    EXPECT_EQ(Shown[2].Title, "Information");
    EXPECT_EQ(printer.Model(), sim::kModelIII);
    EXPECT_TRUE(m.RadioButton3.Checked());
    EXPECT_EQ(m.ProgressBar.Position(), 100);
    EXPECT_TRUE(m.AddButton.Enabled() && m.SetButton.Enabled());
}

TEST_F(EthernetWindow, NoPrinterAtTheAddressCannotBeOpened) {
    // No printer was started at .82, so Get can't open the port and shows a single error box.
    AddPort("127", "0", "0", "82");
    Click(Main->GetButton);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "This utility can't open communication port.");
    EXPECT_EQ(Shown[0].Title, "Error");
}

} // namespace
