/*
 * Finds layout faults by walking a window tree. At each parent, Check takes the children in
 * GetWindow order and places each in the parent's client coordinates. It flags any child that
 * reaches outside the client rectangle and any visible pair that overlaps, then recurses into the
 * child.
 */
#include "tests/ui/layout_check.h"

#include "ui/dpi.h"

namespace ui_testing {

namespace {

std::string Name(HWND window) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    char kind[32] = {};
    GetClassNameA(window, kind, sizeof kind);
    return std::string(kind) + " \"" + text + "\"";
}

// In the parent's client coordinates.
RECT PlaceIn(HWND parent, HWND child) {
    RECT r = {};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Looks only at the window's own WS_VISIBLE bit, not at whether its parents are shown.
bool ShownByItself(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        children.push_back(c);
    }
    return children;
}

void Check(HWND parent, std::vector<std::string>& faults) {
    RECT client = {};
    GetClientRect(parent, &client);
    std::vector<HWND> children = Children(parent);
    for (size_t i = 0; i < children.size(); ++i) {
        RECT r = PlaceIn(parent, children[i]);
        // Applies to every child, hidden or not.
        if (r.left < client.left || r.top < client.top || r.right > client.right ||
            r.bottom > client.bottom) {
            faults.push_back(Name(children[i]) + " leaves " + Name(parent));
        }
        for (size_t j = i + 1; j < children.size(); ++j) {
            RECT other = PlaceIn(parent, children[j]);
            RECT both = {};
            // Each pair is tested once. Rectangles that only share an edge do not intersect, since
            // right and bottom lie outside.
            if (ShownByItself(children[i]) && ShownByItself(children[j]) &&
                IntersectRect(&both, &r, &other)) {
                faults.push_back(Name(children[i]) + " overlaps " + Name(children[j]));
            }
        }
        Check(children[i], faults);
    }
}

} // namespace

std::vector<std::string> LayoutFaults(HWND window) {
    std::vector<std::string> faults;
    Check(window, faults);
    return faults;
}

int FontHeight(HWND control) {
    LOGFONTA font = {};
    // When the control has no font or GetObjectA fails, font stays zeroed and the result is 0. The
    // value is lfHeight as stored, which is negative for a font made by character height.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfHeight;
}

void MoveToScreenOfDpi(HWND window, int dpi) {
    SIZE size = {};
    // The window's own handler fills size with its size at that dpi. The top-left corner is kept,
    // and the dpi goes in both halves of wParam.
    SendMessageA(window, kGetDpiScaledSizeMessage, static_cast<WPARAM>(dpi),
                 reinterpret_cast<LPARAM>(&size));
    RECT now = {};
    GetWindowRect(window, &now);
    RECT suggested = {now.left, now.top, now.left + size.cx, now.top + size.cy};
    SendMessageA(window, kDpiChangedMessage, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
}

} // namespace ui_testing
