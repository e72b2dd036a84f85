// The program itself under Wine, with the prefix's own print spooler: Exit
// leaves the spooler running, also when it was stopped before start-up.
#include "app/port_service.h"
#include "tests/app/installed_service.h"

#include "tests/window/window_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ui_testing::WaitFor;
using Program = ui_testing::WindowProgram;

std::string ProgramPath() {
    return ui_testing::WindowProgramPath();
}

// Puts the prefix's spooler back as it was before the test.
class SpoolerKept {
  public:
    SpoolerKept() : running_(StateOf("spooler") == SERVICE_RUNNING) {}
    ~SpoolerKept() { ControlPortService(running_ ? ServiceStart : ServiceStop, "spooler"); }

  private:
    bool running_;
};

TEST(SpoolerAsFound, ExitLeavesTheSpoolerRunning) {
    ASSERT_NE(0u, StateOf("spooler")) << "the prefix has its print spooler";
    SpoolerKept kept;
    struct Row {
        ServiceAction before;
        DWORD after;
    } rows[] = {
        // the spooler before start-up, its state after Exit
        {ServiceStop, SERVICE_RUNNING},
        {ServiceStart, SERVICE_RUNNING},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before == ServiceStop ? "stopped before" : "running before");
        ASSERT_EQ(1, ControlPortService(r.before, "spooler"));
        Program program;
        ASSERT_TRUE(program.Started) << ProgramPath();
        HWND main = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                main = FindWindowA("TMainForm", nullptr);
                return main && IsWindowVisible(main);
            },
            60000))
            << "the window shows";
        EXPECT_EQ(DWORD(SERVICE_STOPPED), StateOf("spooler")) << "stopped while the utility runs";

        HWND exit = FindWindowExA(main, nullptr, nullptr, "Exit");
        ASSERT_NE(nullptr, exit);
        PostMessageA(exit, BM_CLICK, 0, 0);
        EXPECT_EQ(0u, program.Wait(60000)) << "Exit ends the program";
        EXPECT_EQ(r.after, StateOf("spooler"));
    }
}

} // namespace
