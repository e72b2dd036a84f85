// When --retries tries a target again: only when its open failed (no ready
// answer, no connection) and no byte was handed to the port, so a printer
// never gets a conversation twice; after 1 s, 2 s, 4 s ...; and only while
// one more failed try still ends within the target's deadline.
#pragma once

#include "fleet/result_records.h"

#include <cstdint>

// The wait before trying again for the retry-th time (1 for the first).
uint32_t RetryWaitMs(int retry);

// elapsedMs: since the first try began; retry: the number of the retry this
// would be.
bool MayTryAgain(const TargetResult& result, bool bytesOffered, int retry, int retries,
                 uint32_t elapsedMs, uint32_t deadlineMs);
