/*
 * Wraps each Win32 window in a TControl object. The constructor links the object into its parent's
 * child list. CreateHandle records how the window is to be made, then either makes it at once or
 * keeps that recipe until HandleNeeded runs. MakeWindow enters the handle in a process-wide map
 * and replaces the window's procedure, so every message goes through SubclassProc to Dispatch.
 * Dispatch passes a parent's WM_COMMAND and WM_NOTIFY to the child object named in them and sends
 * everything else to the virtual WindowProc. The property setters write into the recipe while the
 * window waits and onto the window once it exists.
 */
#include "ui/control.h"

#include "ui/dpi.h"
#include "ui/exception_hook.h"
#include "ui/font.h"

#include <commctrl.h>

#include <algorithm>
#include <unordered_map>

namespace {

// A function-local static, so the map is built on first use whatever order other files' statics
// are made in.
std::unordered_map<HWND, TControl*>& Objects() {
    static std::unordered_map<HWND, TControl*> objects;
    return objects;
}

// Ids start above the dialog-manager ids (IDOK, IDCANCEL ...) so that a plain
// IDCANCEL from the Esc key never reaches a control by accident.
int NextId() {
    static int next = 100;
    return next++;
}

// Set while a window is being made, so that the windows a control makes
// for itself then (the page control's tabs and pages) are made with it.
int gMaking = 0;

} // namespace

struct TControl::TRecipe {
    const char* ClassName;
    std::string Text;
    DWORD Style;
    DWORD ExStyle;
    HWND Owner;
};

// A child takes its parent's childrenBold_, not its bold_; the two differ after SetChildrenBold. A
// top-level control starts at SystemDpi. childrenBold_ starts equal to bold_ because bold_ is
// declared, and so initialised, before it.
TControl::TControl(TControl* parent)
    : parent_(parent), id_(NextId()), bold_(parent ? parent->childrenBold_ : false),
      childrenBold_(bold_), dpi_(parent ? parent->Dpi() : SystemDpi()) {
    if (parent_) {
        parent_->children_.push_back(this);
    }
}

// Forget after DestroyWindow clears the map entry and handle_ whether or not WM_NCDESTROY already
// did. Leaving the parent's list keeps its ApplyDpi loop off a destroyed object.
TControl::~TControl() {
    if (handle_) {
        DestroyWindow(handle_);
    }
    Forget();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TControl* TControl::FromHandle(HWND handle) {
    auto found = Objects().find(handle);
    return found == Objects().end() ? nullptr : found->second;
}

// design_ is kept even when the window waits. While it waits, recipe_ stays set and the setters
// edit it; null is returned both then and when making fails.
HWND TControl::CreateHandle(const char* className, const std::string& text, DWORD style,
                            DWORD exStyle, const TBounds& bounds, HWND owner) {
    design_ = bounds;
    recipe_.reset(new TRecipe{className, text, style, exStyle, owner});
    // A control on a form with ControlsInTabOrder, or on a page of that form, finds the form's
    // childrenWait_ among its ancestors and waits.
    if (MustWait()) {
        return nullptr;
    }
    HandleNeeded();
    return handle_;
}

// The whole chain of ancestors is searched, not only the direct parent. While gMaking is positive,
// windows made from another's MakeWindow or Created are made at once.
bool TControl::MustWait() const {
    if (gMaking > 0) {
        return false;
    }
    for (const TControl* c = parent_; c; c = c->parent_) {
        if (c->childrenWait_) {
            return true;
        }
    }
    return false;
}

void TControl::HandleNeeded() {
    if (handle_ || !recipe_) {
        return;
    }
    // The parent's window must exist first because MakeWindow uses it as the new window's parent.
    if (parent_) {
        // Making the parent may have made this one too (a page control
        // makes its pages with it).
        parent_->HandleNeeded();
        if (handle_ || !recipe_) {
            return;
        }
    }
    // Moving the recipe out first means a nested HandleNeeded on this control returns at once
    // instead of making a second window. A failed make leaves neither recipe nor handle, so later
    // calls do nothing.
    std::unique_ptr<TRecipe> recipe = std::move(recipe_);
    // The count covers Created as well, so windows a control makes while setting itself up are not
    // held back.
    ++gMaking;
    if (MakeWindow(*recipe)) {
        Created();
    }
    --gMaking;
}

// A top-level window gets the owner as its parent window, the bounds unscaled and no id. A child
// gets WS_CHILD, and id_ goes in the menu argument as its control id, which DM_GETDEFID and
// reflected WM_COMMANDs carry.
HWND TControl::MakeWindow(const TRecipe& recipe) {
    HWND parentHandle = parent_ ? parent_->Handle() : recipe.Owner;
    HMENU menu = nullptr;
    DWORD style = recipe.Style;
    TBounds b = design_;
    if (parent_) {
        style |= WS_CHILD;
        menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_));
        b = ScaledBounds(design_, dpi_);
    }
    BeforeCreate(style, b);
    handle_ =
        CreateWindowExA(recipe.ExStyle, recipe.ClassName, recipe.Text.c_str(), style, b.Left, b.Top,
                        b.Width, b.Height, parentHandle, menu, GetModuleHandleA(nullptr), nullptr);
    if (!handle_) {
        return nullptr;
    }
    // The handle is registered before the procedure is swapped, so the first message SubclassProc
    // gets finds the object. Messages sent during CreateWindowExA reached only the class's own
    // procedure.
    Objects()[handle_] = this;
    // The window's own procedure is replaced, not chained through the
    // common controls' subclass list: that list lives in a window property,
    // which Wine fetches from its server on every message, and a first
    // paint sends hundreds of them.
    previousProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
    // FALSE asks for no redraw; ApplyDpi and SetBold pass TRUE because their window may already be
    // on screen.
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(ToolkitFont(bold_, dpi_)), FALSE);
    return handle_;
}

// Each control is laid out before its children, so a parent is resized before they are placed.
// Controls still waiting only store the dpi, and MakeWindow scales with it later.
void TControl::ApplyDpi(int dpi) {
    dpi_ = dpi;
    if (handle_) {
        Relayout();
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(ToolkitFont(bold_, dpi_)), TRUE);
    }
    for (TControl* child : children_) {
        child->ApplyDpi(dpi);
    }
}

// A top-level control has no design position to scale here; a form supplies its own Relayout.
void TControl::Relayout() {
    if (parent_) {
        SetBounds(ScaledBounds(design_, dpi_));
    }
}

const char* TControl::RegisterPlainClass(const char* name, UINT style) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // An already registered class, from an earlier form of the same name, is reused as it is.
    if (GetClassInfoExA(instance, name, &wc)) {
        return name;
    }
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(instance, "MAINICON");
    // System colour brushes are given as the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
    return name;
}

void TControl::Forget() {
    if (handle_) {
        // Given back only while it is still ours. Under a procedure put in
        // after it, this one stays and gives a forgotten window's messages
        // the default handling.
        if (previousProc_ && GetWindowLongPtrW(handle_, GWLP_WNDPROC) ==
                                 reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)) {
            SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        }
        // After this FromHandle returns null for the handle, so parents stop reflecting to it.
        Objects().erase(handle_);
        handle_ = nullptr;
    }
}

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TControl* self = FromHandle(hwnd);
    // A handle no longer in the map, after Forget, gets default handling.
    if (!self) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // An exception must not unwind through the system's window code: it is
    // reported here, as the message loop would, and the message ends.
    try {
        return self->Dispatch(message, wParam, lParam);
    } catch (...) {
        ReportToolkitException();
        return 0;
    }
}

LRESULT TControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // lParam zero means a menu, accelerator or dialog-manager command with no control behind
        // it; the owner's WindowProc gets it.
        if (lParam) {
            TControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
            if (child && child != this) {
                // HIWORD is the notification code, such as EN_CHANGE or BN_CLICKED.
                child->Command(HIWORD(wParam));
                return 0;
            }
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        TControl* child = header ? FromHandle(header->hwndFrom) : nullptr;
        if (child && child != this) {
            return child->Notify(header);
        }
        break;
    }
    case WM_NCDESTROY: {
        // Copied first because Forget clears both, yet the last message must still reach the
        // class's procedure.
        HWND handle = handle_;
        WNDPROC previous = previousProc_;
        Forget();
        return CallWindowProcW(previous, handle, message, wParam, lParam);
    }
    }
    return WindowProc(message, wParam, lParam);
}

LRESULT TControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

LRESULT TControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(previousProc_, handle_, message, wParam, lParam);
}

bool TControl::Enabled() const {
    if (recipe_) {
        return (recipe_->Style & WS_DISABLED) == 0;
    }
    // With neither recipe nor window the control reports disabled.
    return handle_ && IsWindowEnabled(handle_);
}

void TControl::SetEnabled(bool enabled) {
    if (recipe_) {
        recipe_->Style = enabled ? (recipe_->Style & ~WS_DISABLED) : (recipe_->Style | WS_DISABLED);
    } else if (handle_ && Enabled() != enabled) {
        EnableWindow(handle_, enabled ? TRUE : FALSE);
    }
}

void TControl::ChangeStyle(DWORD bits, bool on) {
    if (recipe_) {
        recipe_->Style = on ? (recipe_->Style | bits) : (recipe_->Style & ~bits);
        return;
    }
    if (!handle_) {
        return;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE));
    DWORD wanted = on ? (style | bits) : (style & ~bits);
    // The style is only written when a bit actually changes.
    if (wanted != style) {
        SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>(wanted));
    }
}

bool TControl::Visible() const {
    if (recipe_) {
        return (recipe_->Style & WS_VISIBLE) != 0;
    }
    // Reads the control's own WS_VISIBLE bit, so a control on a hidden form still reports visible.
    return handle_ && (GetWindowLongA(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool visible) {
    if (recipe_) {
        recipe_->Style = visible ? (recipe_->Style | WS_VISIBLE) : (recipe_->Style & ~WS_VISIBLE);
    } else if (handle_ && Visible() != visible) {
        ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE);
    }
}

std::string TControl::Caption() const {
    if (recipe_) {
        return recipe_->Text;
    }
    if (!handle_) {
        return std::string();
    }
    int length = GetWindowTextLengthA(handle_);
    // One extra byte for the terminator; the string is cut back to the count copied, or to empty
    // when nothing is copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    length = GetWindowTextA(handle_, &text[0], length + 1);
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return text;
}

void TControl::SetCaption(const std::string& caption) {
    if (recipe_) {
        recipe_->Text = caption;
    } else if (handle_) {
        SetWindowTextA(handle_, caption.c_str());
    }
}

TBounds TControl::Bounds() const {
    RECT r = {};
    if (handle_) {
        GetWindowRect(handle_, &r);
        if (parent_) {
            // GetWindowRect gives screen coordinates; mapping both corners makes them relative to
            // the parent's client area. Without a window the result is all zeros.
            MapWindowPoints(HWND_DESKTOP, parent_->Handle(), reinterpret_cast<POINT*>(&r), 2);
        }
    }
    return TBounds{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// design_ is left as it is, so the next ApplyDpi puts the control back at its design place.
void TControl::SetBounds(const TBounds& b) {
    if (handle_) {
        SetWindowPos(handle_, nullptr, b.Left, b.Top, b.Width, b.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TControl::SetBold(bool bold) {
    bool changed = bold != bold_;
    bold_ = bold;
    // Children made later take the new weight; children already made keep theirs.
    childrenBold_ = bold;
    if (handle_ && changed) {
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(ToolkitFont(bold, dpi_)), TRUE);
    }
}

// The global qualifier calls the Win32 SetFocus, not this member.
void TControl::SetFocus() {
    if (handle_) {
        ::SetFocus(handle_);
    }
}

bool TControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

// Starts at the control itself, so a form finds itself.
TForm* TControl::OwnerForm() {
    for (TControl* c = this; c; c = c->parent_) {
        if (TForm* form = c->AsForm()) {
            return form;
        }
    }
    return nullptr;
}
