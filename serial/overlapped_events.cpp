/*
 * Creates and closes the manual-reset events that worker transfers wait on. Creation succeeds for
 * both records or for neither, and closing twice is harmless.
 */
#include "serial/overlapped_events.h"

#include "seam/device_files.h"

bool CreateOverlappedEvents(OVERLAPPED& send, OVERLAPPED& receive) {
    // Zeroing clears the offset and status fields left from any earlier use.
    send = OVERLAPPED{};
    receive = OVERLAPPED{};
    send.hEvent = seam::Files().CreateEventA(nullptr, TRUE, FALSE, nullptr);
    receive.hEvent = seam::Files().CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (send.hEvent && receive.hEvent)
        return true;
    CloseOverlappedEvents(send, receive);
    return false;
}

void CloseOverlappedEvents(OVERLAPPED& send, OVERLAPPED& receive) {
    for (OVERLAPPED* overlapped : {&send, &receive}) {
        if (overlapped->hEvent)
            seam::Files().CloseHandle(overlapped->hEvent);
        // Clearing hEvent makes a second call close nothing.
        overlapped->hEvent = nullptr;
    }
}
