// The port communication core in one include: the transport base, its
// configuration record, the flat interface, workers and queues.
#pragma once

#include "port/devinfo.h"
#include "port/flat_port.h"
#include "port/kvccc.h"
#include "port/list_queue.h"
#include "port/portconfig.h"
#include "port/send_worker.h"
#include "port/transport_makers.h"
#include "port/tstring.h"
