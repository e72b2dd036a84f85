/*
 * Keeps a static label's width equal to its caption's drawn width: a caption set in code, or a new
 * font, is measured with the window's own font and the bounds resized, position and height kept.
 */
#include "ui/label.h"

#include "ui/font.h"

TLabel::TLabel(TControl& parent, const TBounds& bounds, const std::string& caption)
    : TControl(&parent) {
    // The font it is made with fits its width (WM_SETFONT below).
    CreateHandle("STATIC", caption, WS_VISIBLE | SS_LEFT, 0, bounds);
}

void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    if (Handle()) {
        FitWidth();
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

// The base handles WM_SETFONT first, so the measuring below already uses the new font.
LRESULT TLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = TControl::WindowProc(message, wParam, lParam);
    if (message == WM_SETFONT) {
        FitWidth();
    }
    return result;
}

void TLabel::FitWidth() {
    std::string text = Caption();
    // An empty caption leaves the width as it was.
    if (text.empty() || !Handle()) {
        return;
    }
    HDC dc = GetDC(Handle());
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(Handle(), WM_GETFONT, 0, 0)));
    RECT r = {0, 0, 0, 0};
    // DT_CALCRECT only measures, so r.right is the single-line text width in pixels.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    TBounds b = Bounds();
    b.Width = r.right;
    SetBounds(b);
}
