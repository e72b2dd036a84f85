#include "ui/tab_order.h"

void SetTabOrder(std::initializer_list<TControl*> controls) {
    for (TControl* c : controls) {
        if (!c->Handle()) {
            // Made now, it lands at the bottom: already where Tab wants it.
            c->HandleNeeded();
            continue;
        }
        if (GetWindow(c->Handle(), GW_HWNDNEXT)) {
            SetWindowPos(c->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}
