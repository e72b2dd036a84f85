#include "fleet/retry_policy.h"

namespace {

// What one more failed open can cost: the ready query's 3 s, then the
// connect's 5 s.
constexpr uint32_t kFailedOpenMs = 8000;

} // namespace

uint32_t RetryWaitMs(int retry) {
    return 1000u << (retry - 1);
}

bool MayTryAgain(const TargetResult& result, bool bytesOffered, int retry, int retries,
                 uint32_t elapsedMs, uint32_t deadlineMs) {
    if (result.Failure != FailureClass::NotOpened || bytesOffered || retry > retries)
        return false;
    const uint64_t end = uint64_t(elapsedMs) + RetryWaitMs(retry) + kFailedOpenMs;
    return end < deadlineMs;
}
