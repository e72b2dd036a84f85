#include "ui/tab_order.h"

void SetTabOrder(std::initializer_list<TControl*> controls) {
    for (TControl* c : controls) {
        SetWindowPos(c->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}
