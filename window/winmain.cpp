// The entry point: one instance at a time, then the main window and the Add
// Port dialog under the application's message loop.
#include "window/add_port_form.h"
#include "window/main_form.h"
#include "window/second_start.h"
#include "window/startup_marks.h"
#include "seam/library_search.h"
#include "ui/application.h"

#include <windows.h>

#include <exception>
#include <stdexcept>

namespace {

const char kMutexName[] = "KV-X7310IVPrinterModelSetting Utility";
const char kTitle[] = "KV-X7310IV Printer Model Setting Utility";

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    STARTUP_MARK("entry");
    seam::RestrictLibrarySearch();
    // Held until the process ends: its existence is the single-instance flag.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    DWORD error = GetLastError();
    if (!mutex) {
        return -1;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        // Closed before anything is shown: a box left open must not keep
        // the next start from running once the fleet tool has finished.
        CloseHandle(mutex);
        return EndSecondStart(FindWindowA("TApplication", kTitle));
    }

    TApplication application;
    try {
        Application->Initialize();
        Application->SetTitle(kTitle);
        STARTUP_MARK("application");
        MainForm = new TMainForm();
        // The first frame needs only the main window. The dialog, listing
        // the USB devices the port list's walk found, is made once that
        // frame is out and before any click can ask for it; its controls
        // wait for its first opening.
        MainForm->Show();
        RedrawWindow(MainForm->Handle(), nullptr, nullptr,
                     RDW_UPDATENOW | RDW_ERASENOW | RDW_ALLCHILDREN);
        STARTUP_MARK("shown");
        AddPortForm = new TAddPortForm(MainForm->Handle(), TAddPortForm::DiscoverAddresses,
                                       MainForm->Logic.Ports.UsbWalk(),
                                       TAddPortForm::Controls::MadeWhenFirstFilled);
        // The services are stopped by now; the catch below and the deletes
        // after it give them back.
        if (!AddPortForm->Handle())
            throw std::runtime_error("The Add Port dialog could not be created");
        STARTUP_MARK("dialog");
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e.what());
    } catch (...) {
        Application->ShowException(std::string());
    }
    delete AddPortForm;
    AddPortForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
    return 0;
}
