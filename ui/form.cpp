#include "ui/form.h"

#include "ui/dpi.h"
#include "ui/form_host.h"

#include <algorithm>
#include <vector>

namespace {

const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
const DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

// Makes the windows still waiting, each parent before its children and
// siblings in the order they were made.
void MakeWaitingWindows(TControl& control) {
    control.HandleNeeded();
    for (TControl* child : control.Children()) {
        MakeWaitingWindows(*child);
    }
}

} // namespace

TForm::TForm(const TFormArgs& args)
    : TControl(nullptr),
      position_(args.Position), designClient_{args.ClientWidth, args.ClientHeight} {
    DWORD exStyle = kDialogExStyle | (args.Owner ? 0 : WS_EX_APPWINDOW);
    SetChildrenBold(args.BoldControls);
    SetChildrenWait(args.ControlsInTabOrder);
    SIZE frame = FrameSize(designClient_.cx, designClient_.cy, kDialogStyle, exStyle, Dpi());
    TBounds bounds{0, 0, frame.cx, frame.cy};
    CreateHandle(RegisterPlainClass(args.ClassName, CS_DBLCLKS), args.Caption, kDialogStyle,
                 exStyle, bounds, args.Owner);
    // Made on the system's screen; a window aware of each screen's dpi may
    // learn another once it exists.
    int dpi = WindowDpi(Handle());
    if (Handle() && dpi != Dpi()) {
        ApplyDpi(dpi);
    }
    if (TFormHost* host = FormHost()) {
        host->AddForm(this);
    }
}

TForm::~TForm() {
    if (TFormHost* host = FormHost()) {
        host->RemoveForm(this);
    }
}

void TForm::DoCreate() {
    SetChildrenWait(false);
    MakeWaitingWindows(*this);
    if (OnCreate) {
        OnCreate(this);
    }
}

int TForm::ClientWidth() const {
    RECT r = {};
    GetClientRect(Handle(), &r);
    return r.right;
}

int TForm::ClientHeight() const {
    RECT r = {};
    GetClientRect(Handle(), &r);
    return r.bottom;
}

SIZE TForm::FrameAt(int dpi) const {
    DWORD style = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongA(Handle(), GWL_EXSTYLE));
    return FrameSize(designClient_.cx, designClient_.cy, style, exStyle, dpi);
}

void TForm::Relayout() {
    SIZE frame = FrameAt(Dpi());
    SetWindowPos(Handle(), nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::PlaceOnScreen() {
    RECT own = {};
    GetWindowRect(Handle(), &own);
    RECT area = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT centre = area;
    TForm* main = FormHost() ? FormHost()->MainForm() : nullptr;
    if (position_ == poMainFormCenter && main && main != this && IsWindowVisible(main->Handle())) {
        GetWindowRect(main->Handle(), &centre);
    }
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    int left = centre.left + (centre.right - centre.left - width) / 2;
    int top = centre.top + (centre.bottom - centre.top - height) / 2;
    left = left < area.left ? area.left : left;
    top = top < area.top ? area.top : top;
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    if (!IsWindowVisible(Handle())) {
        PlaceOnScreen();
    }
    ShowWindow(Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(Handle());
}

void TForm::Hide() {
    ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) {
        OnClose(this, action);
    }
    if (action == caNone) {
        return;
    }
    if (modal_) {
        modalResult_ = mrCancel;
    } else if (FormHost() && FormHost()->MainForm() == this) {
        // Gone from the screen at once: the exit work after the loop may
        // take a while (services starting again).
        Hide();
        FormHost()->Terminate();
    } else if (action == caMinimize) {
        ShowWindow(Handle(), SW_MINIMIZE);
    } else {
        Hide();
    }
}

int TForm::ShowModal() {
    TFormHost* host = FormHost();
    if (modal_ || !host) {
        return mrNone;
    }
    modal_ = true;
    modalResult_ = mrNone;
    // Every other form waits while this one is up, as with a dialog box.
    std::vector<HWND> disabled;
    for (TForm* form : host->Forms()) {
        HWND other = form->Handle();
        if (form != this && IsWindowVisible(other) && IsWindowEnabled(other)) {
            EnableWindow(other, FALSE);
            disabled.push_back(other);
        }
    }
    host->BeginModal(this);
    PlaceOnScreen();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(Handle());

    while (modalResult_ == mrNone) {
        host->HandleMessage();
        if (host->Terminated()) {
            modalResult_ = mrCancel;
        }
    }

    // Enabled again before hiding, so that activation goes back to them.
    for (HWND other : disabled) {
        EnableWindow(other, TRUE);
    }
    Hide();
    host->EndModal(this);
    modal_ = false;
    if (!disabled.empty() && IsWindowVisible(disabled.front())) {
        SetForegroundWindow(disabled.front());
    }
    return modalResult_;
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_UPDATEUISTATE: {
        LRESULT result = DefaultProc(message, wParam, lParam);
        if (redrawOnUiState_) {
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return result;
    }
    case kGetDpiScaledSizeMessage:
        *reinterpret_cast<SIZE*>(lParam) = FrameAt(static_cast<int>(LOWORD(wParam)));
        return TRUE;
    case kDpiChangedMessage: {
        // Moved to a screen of another scale: everything is laid out again
        // for it, and the window takes the place the system suggests.
        ApplyDpi(static_cast<int>(LOWORD(wParam)));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        if (suggested) {
            SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        // The focused control is remembered across deactivation, since a
        // top-level window that is not a dialog box would otherwise lose it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) {
                lastFocus_ = focus;
            }
        } else if (!IsIconic(Handle())) {
            HWND focus = lastFocus_;
            if (!focus || !IsWindow(focus) || !IsChild(Handle(), focus) ||
                !IsWindowEnabled(focus) || !IsWindowVisible(focus)) {
                focus = GetNextDlgTabItem(Handle(), nullptr, FALSE);
            }
            if (focus) {
                ::SetFocus(focus);
            }
        }
        return 0;
    case DM_GETDEFID: {
        // A focused push button is the one Enter presses, as in a dialog box.
        TControl* focused = FromHandle(GetFocus());
        bool pushButton = focused && (SendMessageA(focused->Handle(), WM_GETDLGCODE, 0, 0) &
                                      (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
        TControl* target = pushButton ? focused : defaultButton_;
        if (target && target->Handle()) {
            return MAKELRESULT(target->Id(), DC_HASDEFID);
        }
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // The dialog manager moves the focus with this message (Tab,
        // Shift+Tab, arrow keys), which only a dialog box answers by itself.
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(Handle(), GetFocus(), wParam != 0);
        if (target) {
            ::SetFocus(target);
            if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
                SendMessageA(target, EM_SETSEL, 0, -1);
            }
        }
        return 0;
    }
    case WM_COMMAND:
        // Esc arrives as a bare IDCANCEL with no control behind it.
        if (lParam == 0 && LOWORD(wParam) == IDCANCEL) {
            // Pressed as a click would press it: its click notification.
            if (cancelButton_ && cancelButton_->Enabled()) {
                HWND button = cancelButton_->Handle();
                SendMessageA(GetParent(button), WM_COMMAND,
                             MAKEWPARAM(cancelButton_->Id(), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
            }
            return 0;
        }
        break;
    case WM_HELP:
        if (FormHost()) {
            FormHost()->HelpCommand(HELP_CONTEXT, 0);
        }
        return TRUE;
    case WM_SIZE:
        if (FormHost() && FormHost()->MainForm() == this) {
            if (wParam == SIZE_MINIMIZED) {
                FormHost()->SetIconic(true);
            } else if (wParam == SIZE_RESTORED) {
                FormHost()->SetIconic(false);
            }
        }
        break;
    }
    return TControl::WindowProc(message, wParam, lParam);
}

void TForm::AddMessageFilter(const TControl* owner, TMessageFilter filter) {
    filters_.emplace_back(owner, std::move(filter));
}

void TForm::RemoveMessageFilters(const TControl* owner) {
    filters_.erase(std::remove_if(filters_.begin(), filters_.end(),
                                  [owner](const auto& f) { return f.first == owner; }),
                   filters_.end());
}

bool TForm::PreTranslateMessage(const MSG& message) {
    for (const auto& filter : filters_) {
        if (filter.second(message)) {
            return true;
        }
    }
    return false;
}
