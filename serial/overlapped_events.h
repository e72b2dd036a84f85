// The two manual-reset events of a serial or parallel port in worker mode,
// one for each worker's overlapped transfers.
#pragma once

#include <windows.h>

// Gives both records a fresh event; on failure neither keeps one.
bool CreateOverlappedEvents(OVERLAPPED& send, OVERLAPPED& receive);
void CloseOverlappedEvents(OVERLAPPED& send, OVERLAPPED& receive);
