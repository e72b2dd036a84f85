// The program itself under Wine, with the prefix's own print spooler: Exit
// leaves the spooler as start-up found it.
#include "app/port_service.h"
#include "tests/app/installed_service.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string ProgramPath() {
    // The Z: drive path to the built program, with backslashes.
    std::string path = "Z:" DIDEZIR_EXE;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned tick difference stays right across the tick count's wrap.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

class Program {
  public:
    Program() {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string command = "\"" + ProgramPath() + "\"";
        // Quoted for paths with spaces; the command buffer must be writable.
        Started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info_) != FALSE;
    }
    ~Program() {
        if (Started) {
            // A program left running, as when an assertion ends the test, is ended with code 99.
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(info_.hProcess, 99);
            CloseHandle(info_.hProcess);
            CloseHandle(info_.hThread);
        }
    }
    DWORD Wait(DWORD timeoutMs) {
        WaitForSingleObject(info_.hProcess, timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    bool Started = false;

  private:
    PROCESS_INFORMATION info_ = {};
};

// Puts the prefix's spooler back as it was before the test.
class SpoolerKept {
  public:
    // Only whether the spooler runs is kept, not any other state.
    SpoolerKept() : running_(StateOf("spooler") == SERVICE_RUNNING) {}
    // Runs however the test ends, including through a failed ASSERT.
    ~SpoolerKept() { ControlPortService(running_ ? ServiceStart : ServiceStop, "spooler"); }

  private:
    bool running_;
};

TEST(SpoolerAsFound, ExitLeavesTheSpoolerAsStartUpFoundIt) {
    // A state of 0 is taken to mean the prefix has no spooler.
    ASSERT_NE(0u, StateOf("spooler")) << "the prefix has its print spooler";
    SpoolerKept kept;
    struct Row {
        ServiceAction before;
        DWORD after;
    } rows[] = {
        // the spooler before start-up, its state after Exit
        {ServiceStop, SERVICE_STOPPED},
        {ServiceStart, SERVICE_RUNNING},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before == ServiceStop ? "stopped before" : "running before");
        // ControlPortService returning 1 is taken as success.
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
        // Whatever the state before start-up, the spooler must be stopped while the program runs.
        EXPECT_EQ(DWORD(SERVICE_STOPPED), StateOf("spooler")) << "stopped while the utility runs";

        // Found as the main form's direct child whose text is Exit, of any class.
        HWND exit = FindWindowExA(main, nullptr, nullptr, "Exit");
        ASSERT_NE(nullptr, exit);
        // Posted, so the click is handled in the program's own message loop without blocking the
        // test.
        PostMessageA(exit, BM_CLICK, 0, 0);
        EXPECT_EQ(0u, program.Wait(60000)) << "Exit ends the program";
        // The spooler must be back in the state the row set before start-up.
        EXPECT_EQ(r.after, StateOf("spooler"));
    }
}

} // namespace
