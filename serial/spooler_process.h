// The process of the running print spooler service, the only process whose
// pipe a COM or LPT name may lead to.
#pragma once

#include <windows.h>

// The spooler service's process id; 0 while it is stopped, or when the
// service manager cannot tell.
DWORD SpoolerProcessId();
