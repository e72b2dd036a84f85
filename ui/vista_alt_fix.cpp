#include "ui/vista_alt_fix.h"

#include "ui/form.h"

#include <commctrl.h>

namespace {

const UINT_PTR kWatchId = 0x414C54; // "ALT"

} // namespace

TVistaAltFix::TVistaAltFix(TForm* owner) : form_(owner ? owner->Handle() : nullptr) {
    if (form_) {
        SetWindowSubclass(form_, WatchProc, kWatchId, 0);
    }
}

TVistaAltFix::~TVistaAltFix() {
    if (form_ && IsWindow(form_)) {
        RemoveWindowSubclass(form_, WatchProc, kWatchId);
    }
}

LRESULT CALLBACK TVistaAltFix::WatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR) {
    LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == WM_UPDATEUISTATE) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    return result;
}
