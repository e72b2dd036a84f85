/*
 * Push button over a standard BUTTON control: it keeps its form's default and cancel buttons in
 * step, and BN_CLICKED calls Click, which takes the focus, sets the form's modal result and then
 * calls OnClick, in that order.
 */
#include "ui/button.h"

#include "ui/form.h"

TButton::TButton(TControl& parent, const TBounds& bounds, const std::string& caption)
    : TControl(&parent) {
    CreateHandle("BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, bounds);
}

void TButton::SetDefault(bool isDefault) {
    if (TForm* form = OwnerForm()) {
        form->SetDefaultButton(isDefault ? this : nullptr);
    }
    // With no window yet, BM_SETSTYLE has nothing to go to, so only the style bit used at creation
    // changes; afterwards, TRUE makes the control redraw its frame at once.
    if (!Handle()) {
        ChangeStyle(BS_DEFPUSHBUTTON, isDefault); // made with the heavy frame
        return;
    }
    SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::SetCancel(bool isCancel) {
    if (TForm* form = OwnerForm()) {
        form->SetCancelButton(isCancel ? this : nullptr);
    }
}

void TButton::Click() {
    if (!Focused() && Enabled()) {
        SetFocus();
    }
    // A ModalResult of zero leaves the form's result as it is.
    if (modalResult_ != 0) {
        if (TForm* form = OwnerForm()) {
            form->SetModalResult(modalResult_);
        }
    }
    if (OnClick) {
        OnClick(this);
    }
}

void TButton::Command(WORD code) {
    if (code == BN_CLICKED) {
        Click();
    }
}
