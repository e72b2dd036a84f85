// Starts the window program from its own folder, as a user would from the
// unpacked archive, waits for its main window, closes it and checks that
// the program ends normally:
//   window_smoke.exe C:\path\didezir.exe
// Exit code 0 when all of that happens, 1 otherwise, with the reason.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const DWORD kShowTimeoutMs = 60000;
const DWORD kExitTimeoutMs = 60000;

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindMainForm(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    if (owner == search->processId && std::string(className) == "TMainForm" &&
        IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The program's visible main window, or null when it ended or did not show
// one in time.
HWND WaitForMainForm(const PROCESS_INFORMATION& process) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kShowTimeoutMs) {
        WindowSearch search = {process.dwProcessId, nullptr};
        EnumWindows(FindMainForm, reinterpret_cast<LPARAM>(&search));
        if (search.found || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            return search.found;
        }
        Sleep(100);
    }
    return nullptr;
}

int Fail(const PROCESS_INFORMATION& process, const char* why) {
    std::fprintf(stderr, "window_smoke: %s\n", why);
    TerminateProcess(process.hProcess, 99);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_smoke PROGRAM.exe\n");
        return 2;
    }
    std::string program = argv[1];
    std::string folder = program.substr(0, program.find_last_of("\\/"));
    std::string command = "\"" + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        std::fprintf(stderr, "window_smoke: cannot start %s (error %lu)\n", program.c_str(),
                     GetLastError());
        return 1;
    }
    HWND window = WaitForMainForm(process);
    if (!window) {
        return Fail(process, "the main window did not appear");
    }
    char caption[128] = "";
    GetWindowTextA(window, caption, sizeof caption);
    std::printf("window_smoke: the window \"%s\" appeared\n", caption);

    PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
        return Fail(process, "the program did not end after its window was closed");
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("window_smoke: closed, exit code %lu\n", code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0 ? 0 : 1;
}
