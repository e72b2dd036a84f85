/*
 * Every query registers the policies first, at most once per process.
 */
#include "app/port_policies.h"

#include "app/install_transports.h"

const PortPolicy& PolicyOf(int portType) {
    RegisterPortPolicies();
    return PortPolicyOf(portType);
}

int SetWaitSeconds(int portType) {
    return PolicyOf(portType).SetWaitSeconds;
}
