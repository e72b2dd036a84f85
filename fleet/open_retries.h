// Runs a network target's conversation, and again as --retries allows
// (see retry_policy.h).
#pragma once

#include "fleet/conversation_runner.h"

// The result tells how many tries it took; its ms covers them all.
TargetResult RunWithRetries(ConversationRunner& runner, CliCommand op, const Target& target,
                            int model, int retries);
