#include "ui/bevel.h"

// Without text it keeps the plain font on a form whose controls are bold.
TBevel::TBevel(TControl& parent, const TBounds& bounds) : TControl(&parent) {
    SetBold(false);
    CreateHandle("STATIC", "", WS_VISIBLE, 0, bounds);
}

// Painted here rather than by an etched static, which resizes itself.
LRESULT TBevel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
        EndPaint(Handle(), &paint);
        return 0;
    }
    return TControl::WindowProc(message, wParam, lParam);
}
