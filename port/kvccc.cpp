/*
 * Each hook fires only when set; the opened, sent and received hooks also need IsOpen to report 1,
 * while the closed hook fires whatever the state.
 */
#include "port/kvccc.h"

void TKVCCC::NotifyOpened() {
    if (IsOpen() == 1 && OnOpened)
        OnOpened(Handle);
}

void TKVCCC::NotifyClosed() {
    if (OnClosed)
        OnClosed(Handle);
}

void TKVCCC::NotifySent(int tag, int count, int complete) {
    if (IsOpen() == 1 && OnSent)
        OnSent(Handle, tag, count, complete);
}

void TKVCCC::NotifyReceived() {
    if (IsOpen() == 1 && OnReceived)
        OnReceived(Handle, GetReceivedCount());
}
