// How PortCreate builds the transport of each port type. The port core knows
// no concrete transport; each transport library installs its maker, so a
// type whose transport is not linked in makes PortCreate fail honestly.
#pragma once

#include "port/kvccc.h"

typedef TKVCCC* (*TransportMaker)(int handle);

void SetTransportMaker(int portType, TransportMaker maker);
TransportMaker GetTransportMaker(int portType);
