#include "ui/radio_button.h"

namespace {

// The first radio button made on a parent opens its group.
bool FirstRadioOn(HWND parent) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (dynamic_cast<TRadioButton*>(TControl::FromHandle(child))) {
            return false;
        }
    }
    return true;
}

} // namespace

TRadioButton::TRadioButton(TControl& parent, const TBounds& bounds, const std::string& caption)
    : TControl(&parent) {
    DWORD style = WS_VISIBLE | BS_AUTORADIOBUTTON;
    if (FirstRadioOn(parent.Handle())) {
        style |= WS_GROUP | WS_TABSTOP;
    }
    CreateHandle("BUTTON", caption, style, 0, bounds);
}

bool TRadioButton::Checked() const {
    return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TRadioButton::SetChecked(bool checked) {
    SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (checked) {
        HWND parent = GetParent(Handle());
        for (HWND other = GetWindow(parent, GW_CHILD); other;
             other = GetWindow(other, GW_HWNDNEXT)) {
            if (other != Handle() && dynamic_cast<TRadioButton*>(FromHandle(other))) {
                SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
    }
    UpdateGroup();
}

void TRadioButton::UpdateGroup() {
    HWND parent = GetParent(Handle());
    bool anyChecked = false;
    for (HWND b = GetWindow(parent, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
        if (dynamic_cast<TRadioButton*>(FromHandle(b))) {
            anyChecked = anyChecked || SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
    }
    bool first = true;
    for (HWND b = GetWindow(parent, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
        if (!dynamic_cast<TRadioButton*>(FromHandle(b))) {
            continue;
        }
        bool stop = anyChecked ? SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED : first;
        // The group opens at the first button in z-order, which a form may
        // have rearranged after making them.
        LONG style = GetWindowLongA(b, GWL_STYLE) & ~(WS_TABSTOP | WS_GROUP);
        style |= (stop ? WS_TABSTOP : 0) | (first ? WS_GROUP : 0);
        SetWindowLongA(b, GWL_STYLE, style);
        first = false;
    }
}

void TRadioButton::Command(WORD code) {
    if (code == BN_CLICKED) {
        UpdateGroup();
        if (OnClick) {
            OnClick(this);
        }
    }
}
