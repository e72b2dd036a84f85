// What start-up takes from the system so that nothing else holds the
// printer's port: the spooler and the maker's services stopped, the port
// library with its transports. All of it is given back in reverse when
// Release is called or the object is destroyed, so a start-up that throws
// half-way never leaves the services stopped.
#pragma once

#include <windows.h>

class ExclusiveAccess {
  public:
    ExclusiveAccess() = default;
    ~ExclusiveAccess() { Release(); }
    ExclusiveAccess(const ExclusiveAccess&) = delete;
    ExclusiveAccess& operator=(const ExclusiveAccess&) = delete;

    // Stops the five services in their order.
    void StopServices();
    // PortInitialize with this instance.
    void InitializePorts(HINSTANCE instance);
    // PortCreate of the next port type, 0 up to 5; its result.
    int CreateNextTransport();

    // PortDestroy for every create made, the last first, PortFinalize, then
    // every one of the five services that is stopped started, from the last
    // of the table back to the spooler: also one that was stopped before the
    // utility ran. A service a console's close handler already started is
    // not started twice. Does nothing once nothing is held.
    void Release();

  private:
    bool servicesStopped_ = false;
    bool portsInitialized_ = false;
    // PortCreate calls made; a failed one counts too, as the port library
    // counts it.
    int creates_ = 0;
};
