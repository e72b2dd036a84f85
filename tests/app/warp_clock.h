// A clock that runs faster than real time while sleeps stay real, for tests
// against real transports: Set's 35 or 75 s wait and the 20 s byte wait
// shrink, yet bytes on real sockets and lines still have time to arrive.
// Only a wait for messages, which sleeps for a span of this clock's time,
// is shortened to match.
#pragma once

#include "seam/clock.h"
#include "seam/override.h"

class WarpClock {
  public:
    explicit WarpClock(long long factor) : factor_(factor), startTicks_(GetTickCount()) {
        clock_->TimeOfDay = [this] {
            long long ms = Ms();
            return seam::TimeStamp{ms / 1000, static_cast<int>(ms % 1000)};
        };
        clock_->CalendarSeconds = [this] { return Ms() / 1000; };
        clock_->TickCount = [this] { return static_cast<DWORD>(Ms()); };
        auto wait = clock_->WaitForMessages;
        clock_->WaitForMessages = [wait, factor](DWORD ms) {
            wait(static_cast<DWORD>(ms / factor > 0 ? ms / factor : 1));
        };
    }

  private:
    long long Ms() const {
        return 1700000000000LL + static_cast<long long>(GetTickCount() - startTicks_) * factor_;
    }

    seam::Override<seam::Clock> clock_;
    long long factor_;
    DWORD startTicks_;
};
