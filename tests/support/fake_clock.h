// A clock for tests: time moves only when the code under test sleeps (or the
// test advances it), so waits of many seconds pass at once.
#pragma once

#include "seam/clock.h"
#include "seam/override.h"

#include <atomic>

namespace testing_support {

class FakeClock {
  public:
    // Each sleep of the code under test moves time on by its own length,
    // times stretch (so a 1 ms poll loop can cover 75 s in few iterations);
    // each wait for messages ends after 1 ms (times stretch), as if one came.
    explicit FakeClock(long long startSeconds = 1700000000, unsigned stretch = 1);

    void Advance(long long millis) { nowMs_ += millis; }
    long long NowMs() const { return nowMs_; }
    long long Sleeps() const { return sleeps_; }

    // Sets the wall clock (time of day, calendar) forward or back, as a time
    // sync or a user would; the tick count goes on undisturbed.
    void JumpWallClock(long long millis) { wallShiftMs_ += millis; }
    // Puts the tick count at this value now (e.g. just before its wrap).
    void SetTicks(DWORD ticks) { tickShift_ = ticks - static_cast<DWORD>(nowMs_); }

  private:
    seam::Override<seam::Clock> clock_;
    std::atomic<long long> nowMs_;
    std::atomic<long long> sleeps_{0};
    std::atomic<long long> wallShiftMs_{0};
    std::atomic<DWORD> tickShift_{0};
    unsigned stretch_;
};

} // namespace testing_support
