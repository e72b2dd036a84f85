// Both windows as the program makes them, the main window first and then the
// Add Port dialog, under a fake service manager: the one fixture of the
// window program's tests. How the transports are made and what the network
// search finds are the test's to say.
#pragma once

#include "window/add_port_form.h"
#include "window/main_form.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/usb_enumeration_fake.h"
#include "tests/ui/toolkit_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui_testing {

class BothWindowsTest : public ToolkitTest {
  protected:
    void TearDown() override {
        DestroyWindows();
        ToolkitTest::TearDown();
    }

    // The dialog first, as the program does at exit.
    void DestroyWindows() {
        Dialog.reset();
        AddPortForm = nullptr;
        Main.reset();
        MainForm = nullptr;
    }

    // Makes both windows, not yet shown; prepare runs on the main window's
    // logic before its start-up work.
    void MakeWindows(const std::function<void(MainLogic&)>& prepare,
                     TAddPortForm::AddressSearch search,
                     TAddPortForm::Controls controls = TAddPortForm::Controls::MadeNow) {
        Main = std::make_unique<TMainForm>(prepare);
        MainForm = Main.get();
        Dialog = std::make_unique<TAddPortForm>(Main->Handle(), std::move(search),
                                                Main->Logic.Ports.UsbWalk(), controls);
        AddPortForm = Dialog.get();
    }

    static void Click(TControl& control) { SendMessageA(control.Handle(), BM_CLICK, 0, 0); }

    FakeServiceManager Scm;
    std::unique_ptr<TMainForm> Main;
    std::unique_ptr<TAddPortForm> Dialog;
};

// Both windows over the real transports, with no USB device and a network
// search that finds nothing, the main window shown.
class RealTransportsWindowTest : public BothWindowsTest {
  protected:
    void SetUp() override {
        BothWindowsTest::SetUp();
        MakeWindows({}, [] { return std::vector<Ipv4Address>(); });
        Main->Show();
    }

  private:
    UsbEnumerationFake noUsb_{{}};
};

} // namespace ui_testing
