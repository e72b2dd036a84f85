// The start-up work both programs do before their first conversation: the
// services stopped (when asked), the transport makers installed, the port
// library with its six transports, each configured with the start-up
// timeouts. access takes it all; its Release gives it back.
#pragma once

#include "app/exclusive_access.h"
#include "port/portconfig.h"

#include <functional>

// working: the record every handle is configured with; it keeps the last
// handle's start-up timeouts. installMakers may be empty.
void StartPorts(ExclusiveAccess& access, PORTCONFIG& working, bool controlServices,
                const std::function<void()>& installMakers);
