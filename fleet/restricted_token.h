// The rights a worker runs with. Workers parse bytes that come from the
// LAN, and the tool is often run by an administrator, elevated: a worker
// gets the caller's token without its privileges (change-notify stays),
// with Administrators for deny only, at medium integrity.
#pragma once

#include <windows.h>

// A primary token for CreateProcessAsUserW, or null (with the error in
// *error) where the system refuses one or will not lower it to medium
// integrity. The caller closes it.
HANDLE CreateWorkerToken(DWORD* error);
