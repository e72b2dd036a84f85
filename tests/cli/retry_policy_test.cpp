// When --retries tries a target again, and how long it waits first.
#include "cli/retry_policy.h"

#include "app/printer_commands.h"

#include <gtest/gtest.h>

namespace {

TEST(RetryPolicy, WaitsDoubleFromOneSecond) {
    EXPECT_EQ(1000u, RetryWaitMs(1));
    EXPECT_EQ(2000u, RetryWaitMs(2));
    EXPECT_EQ(4000u, RetryWaitMs(3));
    EXPECT_EQ(512000u, RetryWaitMs(10));
}

TEST(RetryPolicy, OnlyAnOpenThatFailedBeforeAnyByteIsTriedAgain) {
    TargetResult openFailed;
    openFailed.Message = printer::kOpenFailed;
    TargetResult otherFailure;
    otherFailure.Message = "The setting change failed.";
    TargetResult succeeded = openFailed;
    succeeded.Ok = true;
    struct Row {
        const char* what;
        const TargetResult& result;
        bool bytesOffered;
        int retry, retries;
        uint32_t elapsedMs, deadlineMs;
        bool again;
    };
    const Row rows[] = {
        {"open failed, retries left", openFailed, false, 1, 3, 3000, 120000, true},
        {"the last retry", openFailed, false, 3, 3, 20000, 120000, true},
        {"no retries left", openFailed, false, 4, 3, 30000, 120000, false},
        {"no --retries", openFailed, false, 1, 0, 3000, 120000, false},
        // Set's second open, after the model was written, fails the same way.
        {"bytes went out before", openFailed, true, 1, 3, 3000, 195000, false},
        {"another failure", otherFailure, false, 1, 3, 3000, 120000, false},
        {"success", succeeded, false, 1, 3, 3000, 120000, false},
        // A wait of 64 s and one more failed open (8 s) must end in time.
        {"fits the deadline", openFailed, false, 7, 10, 47999, 120000, true},
        {"would pass the deadline", openFailed, false, 7, 10, 48000, 120000, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.again, MayTryAgain(r.result, r.bytesOffered, r.retry, r.retries, r.elapsedMs,
                                       r.deadlineMs))
            << r.what;
}

} // namespace
