// Time from starting didezir.exe to its main window being shown, and from
// the close request to the process ending (services started again, port
// library torn down). Reports figures only.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string ProgramPath() {
    std::string path = "Z:" DIDEZIR_EXE;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    for (int run = 1; run <= runs; ++run) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        std::string command = "\"" + ProgramPath() + "\"";
        LARGE_INTEGER started, shown, ended;
        QueryPerformanceCounter(&started);
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info)) {
            std::printf("startup: cannot start %s\n", ProgramPath().c_str());
            return 1;
        }
        HWND main = nullptr;
        for (int i = 0; i < 60000 && !(main && IsWindowVisible(main)); ++i) {
            main = FindWindowA("TMainForm", nullptr);
            Sleep(1);
        }
        QueryPerformanceCounter(&shown);
        PostMessageA(main, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(info.hProcess, 60000) == WAIT_TIMEOUT) {
            TerminateProcess(info.hProcess, 99);
        }
        QueryPerformanceCounter(&ended);
        std::printf("run %d: start to main window shown %.3f s, close to exit %.3f s\n", run,
                    Seconds(started, shown), Seconds(shown, ended));
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    return 0;
}
