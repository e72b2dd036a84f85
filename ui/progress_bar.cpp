#include "ui/progress_bar.h"

#include <commctrl.h>

#ifndef PBS_SMOOTHREVERSE
#define PBS_SMOOTHREVERSE 0x10
#endif

TProgressBar::TProgressBar(TControl& parent, const TBounds& bounds) : TControl(&parent) {
    CreateHandle(PROGRESS_CLASSA, "", WS_VISIBLE, 0, bounds);
    SetRange(0, 100);
}

int TProgressBar::Position() const {
    return static_cast<int>(SendMessageA(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::SetPosition(int position) {
    SendMessageA(Handle(), PBM_SETPOS, position, 0);
}

void TProgressBar::SetRange(int min, int max) {
    SendMessageA(Handle(), PBM_SETRANGE32, min, max);
}

void TProgressBar::SetSmoothReverse(bool smooth) {
    LONG style = GetWindowLongA(Handle(), GWL_STYLE);
    SetWindowLongA(Handle(), GWL_STYLE,
                   smooth ? (style | PBS_SMOOTHREVERSE) : (style & ~PBS_SMOOTHREVERSE));
}
