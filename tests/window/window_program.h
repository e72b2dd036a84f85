// The window program itself, started under Wine from a test: its path as
// the prefix sees it, a started process that is ended if the test leaves it
// running, and a poll with a limit.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ui_testing {

// The build gives a Unix path; Wine shows the Unix root as drive Z:.
inline std::string WindowProgramPath() {
    std::string path = "Z:" DIDEZIR_EXE;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

// Polls until done() or timeoutMs passes.
inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

class WindowProgram {
  public:
    WindowProgram() {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string command = "\"" + WindowProgramPath() + "\"";
        Started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info_) != FALSE;
    }
    ~WindowProgram() {
        if (!Started)
            return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(info_.hProcess, 99);
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // The exit code, or STILL_ACTIVE when it did not end within timeoutMs.
    DWORD Wait(DWORD timeoutMs) {
        WaitForSingleObject(info_.hProcess, timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    DWORD Id() const { return info_.dwProcessId; }
    bool Started = false;

  private:
    PROCESS_INFORMATION info_ = {};
};

} // namespace ui_testing
