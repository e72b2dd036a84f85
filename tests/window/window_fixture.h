// The main window and the Add Port dialog as the program makes them, over
// scripted printers on every port type, a fake service manager, faked DOS
// device names, USB devices and network search, and a fast clock.
#pragma once

#include "seam/dos_devices.h"
#include "tests/app/scripted_printer.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/support/fake_clock.h"
#include "tests/window/both_windows_fixture.h"

#include <commctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui_testing {

class WindowTest : public BothWindowsTest {
  protected:
    void SetUp() override {
        BothWindowsTest::SetUp();
        dos_->QueryDosDeviceA = [this](LPCSTR name, LPSTR target, DWORD) -> DWORD {
            ++DosQueries;
            if (!DosNames.count(name)) {
                return 0;
            }
            lstrcpyA(target, "\\Device\\Fake");
            return 13;
        };
    }
    void TearDown() override {
        DestroyWindows();
        PrinterPorts::Uninstall();
        ToolkitTest::TearDown();
    }

    // Builds and shows both windows; usb[i] says whether USB device i can be
    // read at start-up.
    void Open(std::vector<bool> usb = {}) {
        Make(std::move(usb));
        Main->Show();
    }
    // Builds them only.
    void Make(std::vector<bool> usb = {},
              TAddPortForm::Controls controls = TAddPortForm::Controls::MadeNow) {
        Usb.reset();
        Usb = std::make_unique<UsbEnumerationFake>(usb);
        MakeWindows([](MainLogic& logic) { logic.InstallMakers = PrinterPorts::Install; },
                    [this] {
                        ++Searches;
                        return Found;
                    },
                    controls);
    }

    ScriptedPrinter& Printer(int type) { return *PrinterPorts::Printers[type]; }

    // Clicks a tab of the dialog's page control as the mouse would.
    void ClickTab(int index) {
        HWND tabs = Dialog->PageControl1.Tabs().Handle();
        RECT r = {};
        SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    }

    testing_support::FakeClock Clock{1700000000, 10};
    std::set<std::string> DosNames{"COM1", "COM3", "LPT1"};
    int DosQueries = 0;
    std::vector<Ipv4Address> Found;
    int Searches = 0;
    std::unique_ptr<UsbEnumerationFake> Usb;

  private:
    seam::Override<seam::DosDevices> dos_;
};

} // namespace ui_testing
