// The program itself, started twice: the second start restores the first
// instance's window and ends with exit code -1.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const char kTitle[] = "KV-X7310IV Printer Model Setting Utility";

std::string ProgramPath() {
    // The Z: drive path to the built program, with backslashes.
    std::string path = "Z:" DIDEZIR_EXE;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

// Polls until done() or timeoutMs passes.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned subtraction stays right when the tick count wraps; done() is always checked
        // at least once.
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

class Program {
  public:
    Program() {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // Quoted so a path with spaces stays one argument; CreateProcessA needs a writable command
        // buffer, hence &command[0].
        std::string command = "\"" + ProgramPath() + "\"";
        Started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info_) != FALSE;
    }
    ~Program() {
        if (Started) {
            // A program still running at the end, as after a failed assertion, is ended with code
            // 99 so no instance outlives the test.
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(info_.hProcess, 99);
            }
            CloseHandle(info_.hProcess);
            CloseHandle(info_.hThread);
        }
    }
    // The exit code, or STILL_ACTIVE when it did not end within timeoutMs.
    DWORD Wait(DWORD timeoutMs) {
        WaitForSingleObject(info_.hProcess, timeoutMs);
        DWORD code = STILL_ACTIVE;
        // If the wait ran out, the process is still running and GetExitCodeProcess reports
        // STILL_ACTIVE.
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    bool Started = false;

  private:
    PROCESS_INFORMATION info_ = {};
};

TEST(SingleInstance, SecondStartRestoresTheFirstAndEndsWithMinusOne) {
    Program first;
    ASSERT_TRUE(first.Started) << ProgramPath();
    HWND app = nullptr;
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            app = FindWindowA("TApplication", kTitle);
            main = FindWindowA("TMainForm", nullptr);
            return app && main && IsWindowVisible(main);
        },
        60000))
        << "the first instance shows its window";

    // Minimizing the main form is expected to make the application window iconic too; the restore
    // is then checked on both.
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(app) != FALSE; }, 5000));

    Program second;
    ASSERT_TRUE(second.Started);
    // An exit code of -1 reads as 0xFFFFFFFF in a DWORD.
    EXPECT_EQ(second.Wait(30000), static_cast<DWORD>(-1));
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(main) && IsWindowVisible(main); }, 5000))
        << "the first instance's window is restored";
    EXPECT_FALSE(IsIconic(app));

    // Posted rather than sent, so the test does not block while the program closes.
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Wait(60000), 0u) << "the first instance closes normally";
}

} // namespace
