#include "fleet/open_retries.h"

#include "fleet/retry_policy.h"
#include "fleet/worker_pool.h"
#include "seam/clock.h"

TargetResult RunWithRetries(ConversationRunner& runner, CliCommand op, const Target& target,
                            int model, int retries) {
    // The parent's deadline runs on the clock seam; so does this count.
    const DWORD deadline = kTurnLimitMs;
    const DWORD start = seam::TickCount();
    const DWORD realStart = GetTickCount(); // a row's ms is real time
    for (int tries = 1;; ++tries) {
        const int offeredBefore = runner.BlocksOffered();
        TargetResult result = runner.Run(op, target, model);
        result.Tries = tries;
        const bool offered = runner.BlocksOffered() != offeredBefore;
        if (!MayTryAgain(result, offered, tries, retries, seam::TickCount() - start, deadline)) {
            if (tries > 1)
                result.Ms = static_cast<DWORD>(GetTickCount() - realStart);
            return result;
        }
        // Stop-aware on this thread: Ctrl-C ends the worker here.
        seam::SleepMs(RetryWaitMs(tries));
    }
}
