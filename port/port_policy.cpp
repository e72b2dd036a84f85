/*
 * Keeps one PortPolicy per port type in a table that SetPortPolicy fills and PortPolicyOf reads; a
 * type outside the table is ignored when set and gets a default policy when read.
 */
#include "port/port_policy.h"

namespace {
PortPolicy policies[kPortTypeCount];
}

PortTimeouts PortTimeouts::FixedRead(uint32_t readMs) {
    PortTimeouts timeouts;
    // Multiplier 0 makes the read limit readMs whatever the length: FixedRead(500) gives 500 ms
    // for 1 byte or 1000.
    timeouts.ReadTotalMultiplier = 0;
    timeouts.ReadTotalConstant = readMs;
    return timeouts;
}

void PortTimeouts::ApplyTo(PORTCONFIG& config) const {
    config.ReadTotalMultiplier = ReadTotalMultiplier;
    config.ReadTotalConstant = ReadTotalConstant;
    config.WriteTotalMultiplier = WriteTotalMultiplier;
    config.WriteTotalConstant = WriteTotalConstant;
}

PortTimeouts DefaultTimeouts(const PORTCONFIG&) {
    return PortTimeouts();
}

void SetPortPolicy(int portType, const PortPolicy& policy) {
    if (portType >= 0 && portType < kPortTypeCount)
        policies[portType] = policy;
}

const PortPolicy& PortPolicyOf(int portType) {
    static const PortPolicy defaults;
    return portType >= 0 && portType < kPortTypeCount ? policies[portType] : defaults;
}
