// The window program started while the fleet tool runs a local port: the
// tool holds the single-instance mutex and has no window to raise, so the
// start shows one box saying so and ends with -1. The port is the host end
// of a serial line that nothing answers on (tests/serial/with_pty.sh), so
// the tool's Get waits there long after the window has started.
#include "tests/cli/cli_process.h"
#include "tests/window/window_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char kMutexName[] = "KV-X7310IVPrinterModelSetting Utility";

using ui_testing::WaitFor;

bool MutexExists() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kMutexName);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

struct BoxSearch {
    DWORD Process;
    HWND Found;
};

BOOL CALLBACK LookForBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<BoxSearch*>(data);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->Process && std::string(name) == "#32770" && IsWindowVisible(window)) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

// A message box (dialog class) of the given process, or null.
HWND BoxOf(DWORD processId) {
    BoxSearch search = {processId, nullptr};
    EnumWindows(LookForBox, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The box's title and every static text in it.
std::string BoxText(HWND box) {
    char title[128] = {};
    GetWindowTextA(box, title, sizeof title);
    std::string text = std::string(title) + ":";
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[16] = {}, line[512] = {};
        GetClassNameA(c, name, sizeof name);
        GetWindowTextA(c, line, sizeof line);
        if (std::string(name) == "Static" && line[0])
            text += std::string(" ") + line;
    }
    return text;
}

TEST(FleetToolHoldsThePorts, AWindowStartedMeanwhileSaysSoAndEndsWithMinusOne) {
    const char* host = std::getenv("DIDEZIR_PTY_HOST");
    if (!host)
        GTEST_SKIP() << "no serial line; run through with_pty.sh";
    ASSERT_FALSE(MutexExists()) << "nothing else runs the ports";
    // Its own console, so that Ctrl-C ends it as a person would.
    StartedProgram tool(CliPath(), std::string("get COM") + host, CREATE_NEW_CONSOLE);
    ASSERT_TRUE(tool.Started());
    ASSERT_TRUE(WaitFor(MutexExists, 30000)) << "the fleet tool takes the ports";

    ui_testing::WindowProgram window;
    ASSERT_TRUE(window.Started);
    HWND box = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (box = BoxOf(window.Id())) != nullptr; }, 15000))
        << "a box instead of nothing";
    if (box) {
        EXPECT_EQ("Information: The printer ports are in use by the fleet tool (didezir-cli). "
                  "Start this utility again when the fleet tool has finished.",
                  BoxText(box));
        EXPECT_EQ(STILL_ACTIVE, window.Wait(0)) << "the box waits for the user";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(static_cast<DWORD>(-1), window.Wait(30000));
    EXPECT_EQ(nullptr, FindWindowA("TMainForm", nullptr)) << "no main window was made";

    std::string why;
    DWORD took = 0;
    ASSERT_TRUE(PressCtrlCAndTime(tool, &took, &why)) << why;
    CliRun run = tool.Wait();
    EXPECT_EQ(1u, run.Status) << run.Out << run.Err;
}

} // namespace
