// The test service installed in the test's own Windows (the Wine prefix)
// under a chosen name for the scope of one test, and removed afterwards,
// stopped first if it still runs.
#pragma once

#include <windows.h>

#include <string>

// The state the service control manager reports, 0 when there is none.
inline DWORD StateOf(const char* name) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    if (!service || !QueryServiceStatus(service, &status))
        status.dwCurrentState = 0;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return status.dwCurrentState;
}

class InstalledService {
  public:
    // binary: the Windows path of the test service program; argument: given
    // to it at every start (e.g. "linger"), or null.
    InstalledService(const char* name, const std::string& binary, const char* argument)
        : name_(name) {
        Remove();
        std::string command = "\"" + binary + "\"" + (argument ? std::string(" ") + argument : "");
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE service =
            CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                           SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(), nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        Installed = service != nullptr;
        if (service)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }
    InstalledService(InstalledService&& other) noexcept
        : Installed(other.Installed), name_(other.name_) {
        other.name_ = nullptr;
    }
    ~InstalledService() {
        if (name_)
            Remove();
    }

    // Waits (real time, bounded) until the service reports this state.
    bool WaitFor(DWORD state, DWORD limitMs = 10000) const {
        for (DWORD waited = 0; waited < limitMs; waited += 50) {
            if (StateOf(name_) == state)
                return true;
            Sleep(50);
        }
        return false;
    }

    bool Installed = false;

  private:
    void Remove() {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE service = OpenServiceA(manager, name_, SERVICE_ALL_ACCESS);
        if (service) {
            SERVICE_STATUS status{};
            if (ControlService(service, SERVICE_CONTROL_STOP, &status))
                WaitFor(SERVICE_STOPPED);
            DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }

    const char* name_;
};
