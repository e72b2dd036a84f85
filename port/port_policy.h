// What the logic and the port core must know of a port type beyond its
// transport: the time-outs it runs under, Set's wait, whether the reply
// reader rests between polls, and which notices of the notification windows
// it answers. Each transport's folder registers the policy of its port types
// beside their makers, so nothing above it asks which type a port is.
#pragma once

#include "port/kvccc.h"
#include "port/portconfig.h"

#include <cstdint>

struct PortTimeouts {
    uint32_t ReadTotalMultiplier = 50;
    uint32_t ReadTotalConstant = 100;
    uint32_t WriteTotalMultiplier = 0;
    uint32_t WriteTotalConstant = 2000;

    // Reads limited to readMs however many bytes they ask for; writes as
    // the defaults.
    static PortTimeouts FixedRead(uint32_t readMs);
    void ApplyTo(PORTCONFIG& config) const;
};

// The time-outs of a port type that asks for none of its own.
PortTimeouts DefaultTimeouts(const PORTCONFIG& port);

struct PortPolicy {
    // Held from start-up until the first conversation puts its own in place.
    PortTimeouts StartupTimeouts;
    // Put in place by every conversation; port is the entry it talks on,
    // whichever type that is.
    PortTimeouts (*ConversationTimeouts)(const PORTCONFIG& port) = DefaultTimeouts;
    // How long Set waits with the port closed while the printer takes the
    // new model over.
    int SetWaitSeconds = 35;
    // Whether the reply reader rests 1 ms between its one-byte polls.
    bool PausesBetweenPolls = true;
    // Device removal notices: when set, every transport of the type is asked
    // on each removal whether its device still answers (nonzero), and is
    // closed when it does not.
    int (*StillAnswers)(TKVCCC* transport) = nullptr;
    // Socket notices: when set, the transport whose socket a connect notice
    // names is marked open with it, and a close notice closes it.
    void (*MarkConnected)(TKVCCC* transport) = nullptr;
};

void SetPortPolicy(int portType, const PortPolicy& policy);
// A type without a registered policy, or outside the table, gets the
// defaults above.
const PortPolicy& PortPolicyOf(int portType);
