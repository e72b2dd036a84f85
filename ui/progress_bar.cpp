#include "ui/progress_bar.h"

#include <commctrl.h>

#ifndef PBS_SMOOTHREVERSE
#define PBS_SMOOTHREVERSE 0x10
#endif

// Without text it keeps the plain font on a form whose controls are bold.
// The class's own range, 0 to 100, is the one wanted.
TProgressBar::TProgressBar(TControl& parent, const TBounds& bounds) : TControl(&parent) {
    SetBold(false);
    CreateHandle(PROGRESS_CLASSA, "", WS_VISIBLE, 0, bounds);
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
    ChangeStyle(PBS_SMOOTHREVERSE, smooth);
}
