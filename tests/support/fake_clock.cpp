#include "tests/support/fake_clock.h"

namespace testing_support {

FakeClock::FakeClock(long long startSeconds, unsigned stretch)
    : nowMs_(startSeconds * 1000), stretch_(stretch) {
    clock_->TimeOfDay = [this] {
        long long now = nowMs_ + wallShiftMs_;
        return seam::TimeStamp{now / 1000, static_cast<int>(now % 1000)};
    };
    clock_->CalendarSeconds = [this] { return (nowMs_ + wallShiftMs_) / 1000; };
    clock_->TickCount = [this] { return static_cast<DWORD>(nowMs_) + tickShift_; };
    clock_->Sleep = [this](DWORD ms) {
        ++sleeps_;
        nowMs_ += static_cast<long long>(ms == 0 ? 1 : ms) * stretch_;
    };
    // As if a message woke every wait after 1 ms: the waiting code gets to
    // handle messages as often as it ever could.
    clock_->WaitForMessages = [this](DWORD) {
        ++sleeps_;
        nowMs_ += stretch_;
    };
}

} // namespace testing_support
