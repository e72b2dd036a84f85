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
    // times stretch (so a 1 ms poll loop can cover 75 s in few iterations).
    explicit FakeClock(long long startSeconds = 1700000000, unsigned stretch = 1);

    void Advance(long long millis) { nowMs_ += millis; }
    long long NowMs() const { return nowMs_; }
    long long Sleeps() const { return sleeps_; }

  private:
    seam::Override<seam::Clock> clock_;
    std::atomic<long long> nowMs_;
    std::atomic<long long> sleeps_{0};
    unsigned stretch_;
};

} // namespace testing_support
