// The service control manager as a few scripted services. A service moves
// through the states of its script, one per status query, after a stop or
// start request; the last state then stays. A request the service handle
// has no right for is refused, as Windows refuses it.
#pragma once

#include "seam/override.h"
#include "seam/services.h"

#include <map>
#include <string>
#include <vector>

struct FakeService {
    DWORD State = SERVICE_RUNNING;
    std::vector<DWORD> AfterStop = {SERVICE_STOP_PENDING, SERVICE_STOPPED};
    std::vector<DWORD> AfterStart = {SERVICE_START_PENDING, SERVICE_RUNNING};
    bool ControlFails = false;
    bool StartFails = false;
    int StopRequests = 0;
    int StartRequests = 0;
    std::vector<DWORD> script;
};

class FakeServiceManager {
  public:
    FakeServiceManager() {
        scm_->OpenSCManagerA = [this](LPCSTR machine, LPCSTR database, DWORD access) {
            ManagerAccess = access;
            if (ManagerFails || machine || database)
                return SC_HANDLE(nullptr);
            ++Open;
            return Handle(0);
        };
        scm_->OpenServiceA = [this](SC_HANDLE, LPCSTR name, DWORD access) {
            ServiceAccess = access;
            auto it = Services.find(name);
            if (it == Services.end())
                return SC_HANDLE(nullptr);
            ++Open;
            names_.push_back(name);
            access_.push_back(access);
            Opened.push_back(name);
            return Handle(static_cast<int>(names_.size()));
        };
        scm_->QueryServiceStatus = [this](SC_HANDLE h, LPSERVICE_STATUS status) {
            if (!Allows(h, SERVICE_QUERY_STATUS))
                return FALSE;
            FakeService& s = Of(h);
            if (!s.script.empty()) {
                s.State = s.script.front();
                if (s.script.size() > 1)
                    s.script.erase(s.script.begin());
            }
            *status = SERVICE_STATUS{};
            status->dwCurrentState = s.State;
            return TRUE;
        };
        scm_->ControlService = [this](SC_HANDLE h, DWORD control, LPSERVICE_STATUS) {
            FakeService& s = Of(h);
            Log.push_back("stop " + names_[Index(h) - 1]);
            ++s.StopRequests;
            if (!Allows(h, SERVICE_STOP))
                return FALSE;
            if (control != SERVICE_CONTROL_STOP || s.ControlFails)
                return FALSE;
            if (s.StopRequests == 1) // a repeated request does not restart the script
                s.script = s.AfterStop;
            return TRUE;
        };
        scm_->StartServiceA = [this](SC_HANDLE h, DWORD argc, LPCSTR* argv) {
            FakeService& s = Of(h);
            Log.push_back("start " + names_[Index(h) - 1]);
            ++s.StartRequests;
            if (!Allows(h, SERVICE_START))
                return FALSE;
            if (argc != 0 || argv || s.StartFails)
                return FALSE;
            if (s.StartRequests == 1)
                s.script = s.AfterStart;
            return TRUE;
        };
        scm_->CloseServiceHandle = [this](SC_HANDLE) {
            --Open;
            return TRUE;
        };
    }

    std::map<std::string, FakeService> Services;
    std::vector<std::string> Log;    // "stop <name>", "start <name>" in order
    std::vector<std::string> Opened; // names of the services opened, in order
    bool ManagerFails = false;
    DWORD ManagerAccess = 0;
    DWORD ServiceAccess = 0;
    int Open = 0; // handles opened and not yet closed

  private:
    static SC_HANDLE Handle(int index) {
        return reinterpret_cast<SC_HANDLE>(static_cast<intptr_t>(0x100 + index));
    }
    static int Index(SC_HANDLE h) {
        return static_cast<int>(reinterpret_cast<intptr_t>(h) - 0x100);
    }
    FakeService& Of(SC_HANDLE h) { return Services[names_[Index(h) - 1]]; }
    bool Allows(SC_HANDLE h, DWORD right) const {
        if (access_[Index(h) - 1] & right)
            return true;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    seam::Override<seam::Services> scm_;
    std::vector<std::string> names_;
    std::vector<DWORD> access_; // what each service handle was opened for
};
