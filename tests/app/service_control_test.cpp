// ControlPortService against a real service installed in the test's own
// Windows (Wine prefix) with the service control manager.
#include "app/port_service.h"

#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

DWORD StateOf(const char* name) {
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
// removes it afterwards, stopping it first if it still runs.
class InstalledService {
  public:
    InstalledService(const char* name, const char* argument) : name_(name) {
        Remove();
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string binary = path;
        binary = "\"" + binary.substr(0, binary.find_last_of('\\') + 1) + "app_test_service.exe\"" +
                 (argument ? std::string(" ") + argument : "");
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

TEST(ServiceControl, StartsAndStopsARealService) {
    InstalledService service("DidezirTestService", nullptr);
    ASSERT_TRUE(service.Installed);
    ASSERT_EQ(DWORD(SERVICE_STOPPED), StateOf("DidezirTestService"));

    struct Step {
        ServiceAction action;
        int result;
        DWORD state;
    };
    // action, result, state afterwards
    const Step steps[] = {
        {ServiceStart, 1, SERVICE_RUNNING}, // starts it
        {ServiceStart, 1, SERVICE_RUNNING}, // already running
        {ServiceStop, 1, SERVICE_STOPPED},  // stops it
        {ServiceStop, 1, SERVICE_STOPPED},  // already stopped
        {ServiceStart, 1, SERVICE_RUNNING}, // and up again
    };
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        EXPECT_EQ(s.result, ControlPortService(s.action, "DidezirTestService")) << "step " << n;
        EXPECT_EQ(s.state, StateOf("DidezirTestService")) << "step " << n;
    }
}

TEST(ServiceControl, AServiceThatIsNotInstalledIsSkipped) {
    EXPECT_EQ(0, ControlPortService(ServiceStop, "DidezirNoSuchService"));
    EXPECT_EQ(0, ControlPortService(ServiceStart, "DidezirNoSuchService"));
}

TEST(ServiceControl, AServiceStuckStoppingIsGivenUpAfterAbout21Seconds) {
    InstalledService service("DidezirLingeringService", "linger");
    ASSERT_TRUE(service.Installed);
    ASSERT_EQ(1, ControlPortService(ServiceStart, "DidezirLingeringService"));

    long long spent = 0;
    {
        // The service lingers for 1.5 s of real time; the fake clock lets the
        // 21 s limit pass well before that.
        testing_support::FakeClock clock;
        long long start = clock.NowMs();
        EXPECT_EQ(0, ControlPortService(ServiceStop, "DidezirLingeringService"));
        spent = clock.NowMs() - start;
    }
    EXPECT_GE(spent, 21000);
    EXPECT_LE(spent, 21500);
    EXPECT_EQ(DWORD(SERVICE_STOP_PENDING), StateOf("DidezirLingeringService"));
    EXPECT_EQ(0, ControlPortService(ServiceStop, "DidezirLingeringService"))
        << "a service already stopping is left alone";
    EXPECT_TRUE(service.WaitFor(SERVICE_STOPPED));
}

} // namespace
