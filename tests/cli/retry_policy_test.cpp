// When --retries tries a target again, and how long it waits first.
#include "fleet/retry_policy.h"

#include "app/printer_commands.h"

#include <gtest/gtest.h>

namespace {

TEST(RetryPolicy, WaitsDoubleFromOneSecond) {
    EXPECT_EQ(1000u, RetryWaitMs(1));
    EXPECT_EQ(2000u, RetryWaitMs(2));
    EXPECT_EQ(4000u, RetryWaitMs(3));
    EXPECT_EQ(512000u, RetryWaitMs(10));
}

TargetResult ResultOf(const Outcome& outcome) {
    TargetResult result;
    result.Ok = outcome.Ok();
    result.Failure = outcome.Failure;
    result.Message = outcome.Message;
    return result;
}

TEST(RetryPolicy, OnlyAnOpenThatFailedBeforeAnyByteIsTriedAgain) {
    const TargetResult openFailed = ResultOf(Outcome::Failed(FailureClass::NotOpened));
    Outcome done;
    done.Succeed(printer::kGetDone);
    const TargetResult succeeded = ResultOf(done);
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
        // Set's Get went out before Set's own open failed.
        {"bytes went out before", openFailed, true, 1, 3, 3000, 195000, false},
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

// The class decides, not the words: Set's second open says what the first
// says, but the new setting has gone out by then.
TEST(RetryPolicy, OnlyTheClassOfAnOpenThatSentNothingIsTriedAgain) {
    struct Row {
        FailureClass failure;
        bool again;
    };
    // failure class, tried again
    const Row rows[] = {
        {FailureClass::NotOpened, true},    {FailureClass::NotReopened, false},
        {FailureClass::NotSent, false},     {FailureClass::NotRecognised, false},
        {FailureClass::ReplyFailed, false}, {FailureClass::NotAccepted, false},
        {FailureClass::Ended, false},
    };
    for (const Row& r : rows) {
        const TargetResult result = ResultOf(Outcome::Failed(r.failure));
        EXPECT_EQ(r.again, MayTryAgain(result, false, 1, 3, 3000, 120000))
            << "class " << static_cast<int>(r.failure) << ", message \"" << result.Message << '"';
    }
}

} // namespace
