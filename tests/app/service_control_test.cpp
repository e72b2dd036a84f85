// ControlPortService against a real service installed in the test's own
// Windows (Wine prefix) with the service control manager.
#include "app/port_service.h"

#include "tests/app/installed_service.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test service sits beside this test program.
std::string TestServiceBinary() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string binary = path;
    return binary.substr(0, binary.find_last_of('\\') + 1) + "app_test_service.exe";
}

InstalledService Install(const char* name, const char* argument = nullptr) {
    return InstalledService(name, TestServiceBinary(), argument);
}

TEST(ServiceControl, StartsAndStopsARealService) {
    InstalledService service = Install("DidezirTestService");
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
    InstalledService service = Install("DidezirLingeringService", "linger");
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
    // Still stopping: left alone at once, neither waited for nor asked
    // again; it stops on its own (it lingers 1.5 s of real time).
    {
        testing_support::FakeClock clock;
        long long start = clock.NowMs();
        EXPECT_EQ(0, ControlPortService(ServiceStop, "DidezirLingeringService"));
        EXPECT_EQ(0, clock.NowMs() - start);
    }
    EXPECT_TRUE(service.WaitFor(SERVICE_STOPPED));
}

} // namespace
