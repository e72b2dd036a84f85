// A real service in the test's own Windows (the Wine prefix), installed for
// the scope of one test: the test service program under a name of the
// test's choice.
#pragma once

#include <windows.h>

#include <string>

// The service's current state, 0 when it is not installed.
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

// Installs the test service under a name for the scope of one test and
// removes it afterwards, stopping it first if it still runs. The service
// program is app_test_service.exe beside the test program unless a path is
// given.
class InstalledService {
  public:
    InstalledService(const char* name, const char* argument, std::string program = "")
        : name_(name) {
        Remove();
        if (program.empty()) {
            char path[MAX_PATH];
            GetModuleFileNameA(nullptr, path, MAX_PATH);
            program = path;
            program = program.substr(0, program.find_last_of('\\') + 1) + "app_test_service.exe";
        }
        std::string binary = "\"" + program + "\"" + (argument ? std::string(" ") + argument : "");
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE service =
            CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                           SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, binary.c_str(), nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        Installed = service != nullptr;
        if (service)
            CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }
    ~InstalledService() { Remove(); }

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
