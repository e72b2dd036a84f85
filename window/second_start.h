// What a start does when the single-instance mutex already exists: another
// window raises its own, and the fleet tool, which holds the mutex while it
// runs local ports and has no window, is named in a message box, so that
// the start is never a silent failure.
#pragma once

#include <windows.h>

// The box shown while the fleet tool holds the ports.
extern const char kPortsHeldByFleetTool[];
extern const char kPortsHeldByFleetToolTitle[];

// running: the application window of the instance that holds the mutex,
// null when none was found (the fleet tool holds it). Restores and raises
// that window, or shows the box; the exit code of this start, always -1.
int EndSecondStart(HWND running);
