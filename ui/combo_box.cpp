#include "ui/combo_box.h"

#include "ui/dpi.h"

namespace {

const int kDropDownItems = 8;

} // namespace

TComboBox::TComboBox(TControl& parent, const TBounds& bounds)
    : TControl(&parent), items_(*this), closedHeight_(bounds.Height) {
    TBounds withList = bounds;
    withList.Height = bounds.Height + kDropDownItems * 14;
    CreateHandle("COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                 withList);
}

LRESULT TComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = TControl::WindowProc(message, wParam, lParam);
    // A new font sets the item height from its metrics; the field goes back
    // to its designed height.
    if (message == WM_SETFONT) {
        FitSelectionField();
    }
    return result;
}

// The closed list keeps the designed height whatever the font's metrics:
// the selection field is the item height plus its frame, 6 pixels at 96 dpi
// and measured at any other.
void TComboBox::FitSelectionField() {
    const TBounds& design = DesignBounds();
    int wanted = ScaledLength(design.Top + closedHeight_, Dpi()) - ScaledLength(design.Top, Dpi());
    int item = wanted - 6;
    SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item);
    int actual = Bounds().Height;
    if (actual != wanted && item + wanted - actual > 0) {
        SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item + wanted - actual);
    }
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
