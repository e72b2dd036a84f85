/*
 * Registers the Ethernet port's policy: its Set wait and a MarkConnected hook that sets OpenFlag
 * only when the transport is a TKVNET.
 */
#include "net/policy.h"

#include "net/kvnet.h"
#include "port/port_policy.h"

namespace {

constexpr int kSetWaitSecondsEthernet = 75;

void MarkConnected(TKVCCC* transport) {
    if (auto* net = dynamic_cast<TKVNET*>(transport))
        net->OpenFlag = 1;
}

} // namespace

void RegisterEthernetPolicy() {
    PortPolicy policy;
    policy.SetWaitSeconds = kSetWaitSecondsEthernet;
    policy.MarkConnected = MarkConnected;
    SetPortPolicy(PORT_ETHERNET, policy);
}
