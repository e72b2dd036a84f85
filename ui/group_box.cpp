#include "ui/group_box.h"

TGroupBox::TGroupBox(TControl& parent, const TBounds& bounds, const std::string& caption)
    : TControl(&parent) {
    CreateHandle("BUTTON", caption, WS_VISIBLE | BS_GROUPBOX, WS_EX_CONTROLPARENT, bounds);
}

LRESULT TGroupBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The system's group box does not clear its inside, and as a parent it
    // must, or old pixels show between its children.
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    return TControl::WindowProc(message, wParam, lParam);
}
