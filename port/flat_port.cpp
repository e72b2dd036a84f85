/*
 * Maps the flat handle calls onto a table of transports indexed by port type, with PortCount
 * counting creates against the limit on live ports. PortInitialize and PortFinalize act only while
 * that count is zero, setting up or tearing down the table and the two notification windows. Every
 * call that takes a handle goes through Lookup, so a handle outside 0 to 255, or one with no
 * transport, gives -1.
 */
#include "port/flat_port.h"

#include "port/failure_cause.h"
#include "port/notify_windows.h"
#include "port/transport_makers.h"

TKVCCC* PortTable[kPortTableSize];
int PortCount = 0;

namespace {

HINSTANCE moduleInstance = nullptr;
HWND usbWindow = nullptr;
HWND tcpWindow = nullptr;

// Bounds come from the table size, 256, not from the number of port types, so a handle in range
// that was never created gives null here.
TKVCCC* Lookup(int handle) {
    if (handle < 0 || handle >= kPortTableSize)
        return nullptr;
    return PortTable[handle];
}

} // namespace

HWND PortUsbWindow() {
    return usbWindow;
}
HWND PortTcpWindow() {
    return tcpWindow;
}

void PortInitialize(HINSTANCE instance) {
    if (PortCount != 0)
        return;
    moduleInstance = instance;
    for (TKVCCC*& entry : PortTable)
        entry = nullptr;
    usbWindow = CreateNotifyWindow(moduleInstance, "UsbWndProc", UsbWndProc);
    tcpWindow = CreateNotifyWindow(moduleInstance, "TcpWndProc", TcpWndProc);
}

void PortFinalize() {
    if (PortCount != 0)
        return;
    // Deleting a null entry does nothing, so every slot is walked.
    for (TKVCCC*& entry : PortTable) {
        delete entry;
        entry = nullptr;
    }
    if (usbWindow)
        DestroyWindow(usbWindow);
    if (tcpWindow)
        DestroyWindow(tcpWindow);
    usbWindow = nullptr;
    tcpWindow = nullptr;
}

int PortCreate(int portType) {
    // The counter moves first and is not undone on failure.
    ++PortCount;
    if (PortCount > kMaxLivePorts)
        return -1;
    if (portType < 0 || portType >= kPortTypeCount)
        return -1;
    // One transport per type: calling PortCreate(2) twice returns -1 the second time, with
    // PortCount at 2 while one transport lives.
    if (PortTable[portType])
        return -1;
    TransportMaker maker = GetTransportMaker(portType);
    if (!maker)
        return -1;
    TKVCCC* transport = maker(portType);
    if (!transport)
        return -1;
    PortTable[portType] = transport;
    return portType;
}

int PortDestroy(int handle) {
    if (handle < 0 || handle >= kPortTableSize)
        return -1;
    --PortCount;
    if (PortCount < kMaxLivePorts) {
        delete PortTable[handle];
        PortTable[handle] = nullptr;
    }
    return 1;
}

int PortOpen(int handle) {
    TKVCCC* transport = Lookup(handle);
    // Each open starts a new story: what the last connection saw as it
    // closed (a printer restarting after Set, say) is no cause of what
    // follows.
    ClearFailureCause();
    return transport ? transport->Open() : -1;
}

int PortWrite(int handle, int tag, const BYTE* data, int length, int* written) {
    TKVCCC* transport = Lookup(handle);
    if (!transport) {
        if (written)
            *written = 0;
        return -1;
    }
    return transport->Write(tag, data, length, written);
}

int PortRead(int handle, BYTE* buffer, int length, int* got) {
    TKVCCC* transport = Lookup(handle);
    if (!transport) {
        if (got)
            *got = 0;
        return -1;
    }
    return transport->Read(buffer, length, got);
}

int PortClose(int handle) {
    TKVCCC* transport = Lookup(handle);
    return transport ? transport->Close() : -1;
}

int PortSetConfig(int handle, const PORTCONFIG* config) {
    TKVCCC* transport = Lookup(handle);
    return transport ? transport->SetConfig(config) : -1;
}
