/*
 * Runs WhenShown's action from a 20 ms thread timer. A static map ties each timer id back to its
 * object, since a timer without a window gives its callback only the id.
 */
#include "tests/ui/toolkit_fixture.h"

#include <map>

namespace ui_testing {

namespace {

std::map<UINT_PTR, WhenShown*>& Timers() {
    static std::map<UINT_PTR, WhenShown*> timers;
    return timers;
}

} // namespace

WhenShown::WhenShown(std::function<HWND()> window, std::function<void()> action, int timeoutMs)
    : window_(std::move(window)), action_(std::move(action)),
      deadline_(GetTickCount() + static_cast<DWORD>(timeoutMs)) {
    timer_ = SetTimer(nullptr, 0, 20, Tick);
    Timers()[timer_] = this;
}

WhenShown::~WhenShown() {
    KillTimer(nullptr, timer_);
    Timers().erase(timer_);
}

void CALLBACK WhenShown::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Timers().find(id);
    if (found == Timers().end()) {
        return;
    }
    WhenShown* self = found->second;
    HWND window = self->window_();
    bool shown = window && IsWindowVisible(window);
    // The signed difference stays right when the tick count wraps.
    bool late = static_cast<LONG>(GetTickCount() - self->deadline_) > 0;
    if (!shown && !late) {
        return;
    }
    // The timer ends before the action runs, so a modal loop the action starts cannot fire it
    // again.
    KillTimer(nullptr, id);
    Timers().erase(id);
    if (shown) {
        self->ran_ = true;
        self->action_();
    } else {
        // Unblock whatever waits for the window: a test must never hang.
        self->timedOut_ = true;
        if (window) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        // Ends the message loop that is waiting, with exit code 1.
        PostQuitMessage(1);
    }
}

} // namespace ui_testing
