// Shows the main window and the Add Port dialog on each of its tabs, one
// after another, for tools/screenshots.sh to photograph. For every view it
// prints "view NAME LEFT TOP WIDTH HEIGHT" and holds the view for a while.
//   ui_screens [HOLD_MS] [main]   (main: the main window only)
// Printers, ports and the network search are faked, so nothing is stopped,
// opened or sent.
#include "window/add_port_form.h"
#include "window/main_form.h"
#include "seam/dos_devices.h"
#include "seam/message_box.h"
#include "tests/app/fake_service_manager.h"
#include "tests/app/scripted_printer.h"
#include "tests/app/usb_enumeration_fake.h"
#include "ui/application.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Hold(DWORD ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        Application->ProcessMessages();
        Sleep(10);
    }
}

void Announce(const char* name, HWND window, DWORD holdMs) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Hold(700);
    RECT r;
    GetWindowRect(window, &r);
    std::printf("view %s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    std::fflush(stdout);
    Hold(holdMs);
}

} // namespace

int main(int argc, char** argv) {
    DWORD holdMs = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 2500;
    FakeServiceManager scm;
    UsbEnumerationFake usb({true});
    seam::Override<seam::DosDevices> dos;
    dos->QueryDosDeviceA = [](LPCSTR name, LPSTR target, DWORD) -> DWORD {
        bool known =
            !std::strcmp(name, "COM1") || !std::strcmp(name, "COM3") || !std::strcmp(name, "LPT1");
        if (known) {
            lstrcpyA(target, "\\Device\\Fake");
        }
        return known ? 13 : 0;
    };
    seam::Override<seam::MessageBoxes> boxes;
    boxes->MessageBoxA = [](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; };

    TApplication application;
    Application->Initialize();
    Application->SetTitle("KV-X7310IV Printer Model Setting Utility");
    MainForm = new TMainForm([](MainLogic& logic) { logic.InstallMakers = PrinterPorts::Install; });
    AddPortForm = new TAddPortForm(MainForm->Handle(), [] {
        return std::vector<Ipv4Address>{{127, 0, 0, 2}};
    });
    MainForm->Show();
    PrinterPorts::Printers[PORT_USB_DRIVER]->Name = "KV-X7310V";
    SendMessageA(MainForm->GetButton.Handle(), BM_CLICK, 0, 0);
    MainForm->GetButton.SetFocus();
    Announce("main", MainForm->Handle(), holdMs);
    bool mainOnly = argc > 2 && !std::strcmp(argv[2], "main");

    const char* tabs[] = {"com", "lpt", "usb", "ethernet"};
    if (!mainOnly) {
        AddPortForm->Show();
    }
    for (int i = 0; i < 4 && !mainOnly; ++i) {
        AddPortForm->PageControl1.SetActivePage(AddPortForm->PageControl1.Page(i));
        AddPortForm->FillPortLists();
        AddPortForm->Button1.SetFocus();
        Announce((std::string("addport-") + tabs[i]).c_str(), AddPortForm->Handle(), holdMs);
    }
    AddPortForm->Hide();

    delete AddPortForm;
    AddPortForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
    PrinterPorts::Uninstall();
    return 0;
}
