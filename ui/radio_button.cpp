/*
 * Makes the radio buttons on one parent act as one group by walking the parent's child windows:
 * the first made opens the group, a tick given before its window exists waits in checkWhenMade_
 * until Created, and after each tick or click UpdateGroup puts the tab stop on the ticked button.
 */
#include "ui/radio_button.h"

namespace {

// The first radio button made on a parent opens its group.
bool FirstRadioOn(HWND parent) {
    // Only earlier siblings have windows while this button's style is chosen, so any radio found
    // means the group is already open.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (dynamic_cast<TRadioButton*>(TControl::FromHandle(child))) {
            return false;
        }
    }
    return true;
}

bool IsChecked(HWND button) {
    return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

TRadioButton::TRadioButton(TControl& parent, const TBounds& bounds, const std::string& caption)
    : TControl(&parent) {
    CreateHandle("BUTTON", caption, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, bounds);
}

void TRadioButton::BeforeCreate(DWORD& style, TBounds&) {
    if (FirstRadioOn(Parent()->Handle())) {
        style |= WS_GROUP | WS_TABSTOP;
    }
}

// Ticked before its window was made: ticked now, and the group put right
// only where that ticking leaves it wrong (a button made first and ticked
// already has the group's tab stop).
void TRadioButton::Created() {
    if (!checkWhenMade_) {
        return;
    }
    SendMessageA(Handle(), BM_SETCHECK, BST_CHECKED, 0);
    // A tab stop here means BeforeCreate found it first; with no other ticked or tab-stopped
    // radio, the plain tick leaves the group right.
    bool groupRight = (GetWindowLongA(Handle(), GWL_STYLE) & WS_TABSTOP) != 0;
    for (HWND b = GetWindow(GetParent(Handle()), GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
        if (b != Handle() && dynamic_cast<TRadioButton*>(FromHandle(b)) &&
            (IsChecked(b) || (GetWindowLongA(b, GWL_STYLE) & WS_TABSTOP))) {
            groupRight = false;
        }
    }
    if (!groupRight) {
        SetChecked(true);
    }
}

bool TRadioButton::Checked() const {
    if (!Handle()) {
        return checkWhenMade_;
    }
    return IsChecked(Handle());
}

void TRadioButton::SetChecked(bool checked) {
    // Before the window exists only the wish is stored, and other unmade buttons lose theirs so at
    // most one of them is ticked when made.
    if (!Handle()) {
        checkWhenMade_ = checked;
        for (TControl* other : Parent()->Children()) {
            auto* radio = dynamic_cast<TRadioButton*>(other);
            if (checked && radio && radio != this && !radio->Handle()) {
                radio->checkWhenMade_ = false;
            }
        }
        return;
    }
    if (Checked() != checked) {
        SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // Ticking clears every other ticked radio sibling; unticking clears nothing, so the group can
    // be left with none ticked.
    if (checked) {
        HWND parent = GetParent(Handle());
        for (HWND other = GetWindow(parent, GW_CHILD); other;
             other = GetWindow(other, GW_HWNDNEXT)) {
            if (other != Handle() && dynamic_cast<TRadioButton*>(FromHandle(other)) &&
                IsChecked(other)) {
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
            anyChecked = anyChecked || IsChecked(b);
        }
    }
    bool first = true;
    for (HWND b = GetWindow(parent, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
        if (!dynamic_cast<TRadioButton*>(FromHandle(b))) {
            continue;
        }
        // With three buttons and the second ticked: the first gets WS_GROUP only, the second
        // WS_TABSTOP, the third neither; with none ticked the first gets both.
        bool stop = anyChecked ? IsChecked(b) : first;
        // The group opens at the first button in z-order, which a form may
        // have rearranged after making them.
        LONG old = GetWindowLongA(b, GWL_STYLE);
        LONG style =
            (old & ~(WS_TABSTOP | WS_GROUP)) | (stop ? WS_TABSTOP : 0) | (first ? WS_GROUP : 0);
        if (style != old) {
            SetWindowLongA(b, GWL_STYLE, style);
        }
        first = false;
    }
}

void TRadioButton::Command(WORD code) {
    if (code == BN_CLICKED) {
        // The system ticks an auto radio button on a click; the tab stop is moved to it before
        // OnClick runs.
        UpdateGroup();
        if (OnClick) {
            OnClick(this);
        }
    }
}
