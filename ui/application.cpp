#include "ui/application.h"

#include "seam/message_box.h"
#include "ui/exception_hook.h"
#include "ui/form.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <iterator>

TApplication* Application = nullptr;

namespace {

const char kApplicationClass[] = "TApplication";
// Asks the application window to hand activation on to the active form once
// the activation that brought it here has finished.
const UINT kActivateForm = WM_APP + 1;

} // namespace

TApplication::TApplication() {
    Application = this;
    SetFormHost(this);
    SetToolkitExceptionHandler(ReportException);
}

TApplication::~TApplication() {
    if (handle_) {
        DestroyWindow(handle_);
    }
    if (Application == this) {
        Application = nullptr;
        SetFormHost(nullptr);
        SetToolkitExceptionHandler(nullptr);
    }
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    if (handle_) {
        return;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(instance, kApplicationClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(instance, "MAINICON");
        wc.lpszClassName = kApplicationClass;
        RegisterClassExA(&wc);
    }
    // Never shown: it only carries the title so that a second instance can
    // find this one, and forwards restore requests to the main form.
    handle_ = CreateWindowExA(0, kApplicationClass, title_.c_str(),
                              WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                              instance, nullptr);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_) {
        SetWindowTextA(handle_, title_.c_str());
    }
}

void TApplication::Run() {
    if (mainForm_) {
        mainForm_->Show();
    }
    while (!terminated_) {
        HandleMessage();
    }
}

void TApplication::HandleMessage() {
    MSG message;
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        terminated_ = true;
        return;
    }
    ProcessMessage(message);
}

void TApplication::ProcessMessages() {
    MSG message;
    while (!terminated_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        ProcessMessage(message);
    }
}

bool TApplication::ProcessMessage(MSG& message) {
    // F1 never opens anything: there is no help file, only the OnHelp event.
    if (message.message == WM_KEYDOWN && message.wParam == VK_F1) {
        HelpCommand(HELP_CONTEXT, 0);
        return true;
    }
    // Tab, Shift+Tab, the arrow keys, Enter and Esc behave as in a dialog box;
    // the form's own filters come first (Ctrl+Tab turns the pages, which the
    // dialog manager would take for a plain Tab).
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    TControl* rootControl = root ? TControl::FromHandle(root) : nullptr;
    TForm* form = rootControl ? rootControl->AsForm() : nullptr;
    if (form && (form->PreTranslateMessage(message) || IsDialogMessageA(root, &message))) {
        return true;
    }
    TranslateMessage(&message);
    try {
        DispatchMessageA(&message);
    } catch (...) {
        HandleException();
    }
    return true;
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException(std::string());
    }
}

void TApplication::ShowException(const std::string& message) {
    std::string text = message;
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    TForm* form = ActiveForm();
    HWND owner = form && form->Handle() ? form->Handle() : handle_;
    seam::ShowMessage(owner, text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

bool TApplication::HelpCommand(WORD command, LONG_PTR data) {
    bool handled = false;
    bool callHelp = true;
    std::vector<TApplicationEvents*> events = events_;
    for (TApplicationEvents* e : events) {
        if (e->OnHelp) {
            handled = e->OnHelp(command, data, callHelp) || handled;
        }
    }
    return handled;
}

TForm* TApplication::ActiveForm() const {
    return modalForms_.empty() ? mainForm_ : modalForms_.back();
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    if (!mainForm_) {
        mainForm_ = form;
    }
}

void TApplication::EndModal(TForm* form) {
    auto found = std::find(modalForms_.rbegin(), modalForms_.rend(), form);
    if (found != modalForms_.rend()) {
        modalForms_.erase(std::next(found).base());
    }
}

void TApplication::RemoveForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    modalForms_.erase(std::remove(modalForms_.begin(), modalForms_.end(), form), modalForms_.end());
    if (mainForm_ == form) {
        mainForm_ = nullptr;
    }
}

// The application window is never shown, so it mirrors the main form's
// minimised state in its own style: that is what IsIconic reads when a
// second instance asks whether to restore this one.
void TApplication::SetIconic(bool iconic) {
    if (!handle_) {
        return;
    }
    if (iconic) {
        LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
        SetWindowLongPtrA(handle_, GWL_STYLE, style | WS_MINIMIZE);
    } else if (IsIconic(handle_)) {
        // The minimised bit cannot be cleared through the style, only by a
        // restore, which shows the window; being empty, it shows nothing
        // before it is hidden again.
        ShowWindow(handle_, SW_SHOWNOACTIVATE);
        ShowWindow(handle_, SW_HIDE);
    }
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TApplication* app = Application;
    TForm* main = app ? app->mainForm_ : nullptr;
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_RESTORE:
            if (main) {
                ShowWindow(main->Handle(), SW_RESTORE);
            }
            app->SetIconic(false);
            return 0;
        case SC_MINIMIZE:
            if (main) {
                ShowWindow(main->Handle(), SW_MINIMIZE);
            }
            return 0;
        case SC_CLOSE:
            if (main) {
                main->Close();
            }
            return 0;
        }
        break;
    case WM_CLOSE:
        if (main) {
            main->Close();
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            PostMessageA(hwnd, kActivateForm, 0, 0);
        }
        return 0;
    case kActivateForm:
        if (app) {
            TForm* form = app->ActiveForm();
            if (form && IsWindowVisible(form->Handle())) {
                SetForegroundWindow(form->Handle());
            }
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void TApplication::ReportException() {
    if (Application) {
        Application->HandleException();
    }
}

TApplicationEvents::TApplicationEvents(TForm*) {
    if (Application) {
        Application->events_.push_back(this);
    }
}

TApplicationEvents::~TApplicationEvents() {
    if (Application) {
        auto& events = Application->events_;
        events.erase(std::remove(events.begin(), events.end(), this), events.end());
    }
}
