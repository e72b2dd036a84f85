/*
 * Ends a start that found the single-instance mutex already held: it raises the running instance's
 * window or, when no window was found, explains in a box why this start stops.
 */
#include "window/second_start.h"

#include "seam/message_box.h"

const char kPortsHeldByFleetTool[] =
    "The printer ports are in use by the fleet tool (didezir-cli). "
    "Start this utility again when the fleet tool has finished.";
const char kPortsHeldByFleetToolTitle[] = "Information";

int EndSecondStart(HWND running) {
    if (!running) {
        seam::ShowMessage(nullptr, kPortsHeldByFleetTool, kPortsHeldByFleetToolTitle,
                          MB_OK | MB_ICONINFORMATION);
        return -1;
    }
    // A minimized window is restored first, since SetForegroundWindow alone would leave it
    // minimized.
    if (IsIconic(running)) {
        SendMessageA(running, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    SetForegroundWindow(running);
    return -1;
}
