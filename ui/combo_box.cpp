#include "ui/combo_box.h"

namespace {

const int kDropDownItems = 8;

} // namespace

TComboBox::TComboBox(TControl& parent, const TBounds& bounds) : TControl(&parent), items_(*this) {
    TBounds withList = bounds;
    withList.Height = bounds.Height + kDropDownItems * 14;
    CreateHandle("COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                 withList);
    // The closed list keeps the designed height whatever the font's metrics:
    // the selection field is the item height plus its frame.
    SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), bounds.Height - 6);
}

int TComboBox::ItemIndex() const {
    return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
    SendMessageA(Handle(), CB_SETCURSEL, index, 0);
}

std::string TComboBox::Text() const {
    return ItemIndex() < 0 ? std::string() : items_[ItemIndex()];
}

void TComboBox::Command(WORD code) {
    if (code == CBN_SELCHANGE && OnChange) {
        OnChange(this);
    }
}

int TComboItems::Add(const std::string& item) {
    return static_cast<int>(
        SendMessageA(owner_.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
}

void TComboItems::Clear() {
    SendMessageA(owner_.Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboItems::Count() const {
    return static_cast<int>(SendMessageA(owner_.Handle(), CB_GETCOUNT, 0, 0));
}

std::string TComboItems::operator[](int index) const {
    LRESULT length = SendMessageA(owner_.Handle(), CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    length = SendMessageA(owner_.Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(length == CB_ERR ? 0 : static_cast<size_t>(length));
    return text;
}
