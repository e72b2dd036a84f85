#include "ui/edit.h"

#include "ui/form.h"

TEdit::TEdit(TControl& parent, const TBounds& bounds, const std::string& text) : TControl(&parent) {
    CreateHandle("EDIT", text, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds);
}

void TEdit::SetMaxLength(int length) {
    SendMessageA(Handle(), EM_LIMITTEXT, length, 0);
}

LRESULT TEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The field's EN_KILLFOCUS comes from inside this message and does not
    // say where the focus went; this does (null for another program's window).
    if (message == WM_KILLFOCUS) {
        focusGoesTo_ = reinterpret_cast<HWND>(wParam);
    }
    return TControl::WindowProc(message, wParam, lParam);
}

bool TEdit::FocusStaysOnForm() {
    TForm* form = OwnerForm();
    HWND to = focusGoesTo_;
    return form && to && (to == form->Handle() || IsChild(form->Handle(), to));
}

void TEdit::Command(WORD code) {
    if (code == EN_KILLFOCUS && OnExit && FocusStaysOnForm()) {
        OnExit(this);
    } else if (code == EN_CHANGE && OnChange) {
        OnChange(this);
    }
}
