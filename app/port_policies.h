// Each port type's policy as its transport's folder registers it, for the
// logic and the programs above it. Asking registers them first, so a
// process that makes no transport (the fleet tool's pool) finds them too.
#pragma once

#include "port/port_policy.h"

const PortPolicy& PolicyOf(int portType);

// How long Set waits with the port closed, in seconds, over a port of
// portType.
int SetWaitSeconds(int portType);
