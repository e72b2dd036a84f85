#include "ui/edit.h"

TEdit::TEdit(TControl& parent, const TBounds& bounds, const std::string& text) : TControl(&parent) {
    CreateHandle("EDIT", text, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, bounds);
}

void TEdit::SetMaxLength(int length) {
    SendMessageA(Handle(), EM_LIMITTEXT, length, 0);
}

void TEdit::Command(WORD code) {
    if (code == EN_KILLFOCUS && OnExit) {
        OnExit(this);
    } else if (code == EN_CHANGE && OnChange) {
        OnChange(this);
    }
}
