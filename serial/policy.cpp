/*
 * Registers the time-out policies: serial ports start under FixedRead(0) and converse under
 * FixedRead(10), with the write constant raised at low baud codes. Parallel ports converse under
 * FixedRead(0) and keep PortPolicy's default startup timeouts.
 */
#include "serial/policy.h"

#include "port/port_policy.h"

namespace {

PortTimeouts SerialTimeouts(const PORTCONFIG& port) {
    PortTimeouts timeouts = PortTimeouts::FixedRead(10);
    // 1200, 2400 and 4800 baud need longer to send a block.
    if (port.BaudRateCode == 0 || port.BaudRateCode == 1)
        timeouts.WriteTotalConstant = 8000;
    else if (port.BaudRateCode == 2)
        timeouts.WriteTotalConstant = 4000;
    return timeouts;
}

PortTimeouts ParallelTimeouts(const PORTCONFIG&) {
    return PortTimeouts::FixedRead(0);
}

PortPolicy SerialPolicy() {
    PortPolicy policy;
    policy.StartupTimeouts = PortTimeouts::FixedRead(0);
    policy.ConversationTimeouts = SerialTimeouts;
    return policy;
}

PortPolicy ParallelPolicy() {
    PortPolicy policy;
    policy.ConversationTimeouts = ParallelTimeouts;
    return policy;
}

} // namespace

void RegisterSerialPolicies() {
    SetPortPolicy(PORT_SERIAL, SerialPolicy());
    SetPortPolicy(PORT_PARALLEL, ParallelPolicy());
}
