/*
 * Registers the policy of the port-handler port type, turning off pauses between polls.
 */
#include "porthandler/policy.h"

#include "port/port_policy.h"

void RegisterPortHandlerPolicy() {
    PortPolicy policy;
    policy.PausesBetweenPolls = false;
    SetPortPolicy(PORT_PORT_HANDLER, policy);
}
