// Start-up and closing of didezir.exe beside a blank Win32 window started in
// the same run: time from starting the program to its window being shown,
// from the close request to the window being gone from the screen, and to
// the process having ended (services started again, port library torn
// down). The two programs take turns, and before every start the spooler is
// put into the same state, so each start of the utility finds the same work.
// Reports medians only.
//   startup_bench [RUNS] [stopped|running]   (10, both states)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Program {
    const char* Name;
    std::string Path;
    const char* WindowClass;
};

struct Run {
    double Shown = -1; // start to window shown, s
    double Idle = -1;  // start to waiting for input, the start-up work all done, s
    double Gone = -1;  // close request to window no longer shown, s
    double Ended = -1; // close request to process ended, s
};

std::string WindowsPath(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

double Now() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency.QuadPart;
}

// Puts the spooler into the state wanted (SERVICE_RUNNING or
// SERVICE_STOPPED) and waits, at most 20 s, until it is there. False when
// the service cannot be controlled.
bool SetSpooler(DWORD wanted) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, GENERIC_EXECUTE);
    if (!manager)
        return false;
    SC_HANDLE spooler =
        OpenServiceA(manager, "spooler", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
    bool reached = false;
    if (spooler) {
        SERVICE_STATUS status = {};
        for (int i = 0; i < 2000 && QueryServiceStatus(spooler, &status); ++i) {
            if (status.dwCurrentState == wanted) {
                reached = true;
                break;
            }
            if (wanted == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED)
                StartServiceA(spooler, 0, nullptr);
            else if (wanted == SERVICE_STOPPED && status.dwCurrentState == SERVICE_RUNNING)
                ControlService(spooler, SERVICE_CONTROL_STOP, &status);
            Sleep(10);
        }
        CloseServiceHandle(spooler);
    }
    CloseServiceHandle(manager);
    return reached;
}

HWND ShownWindow(const char* windowClass) {
    HWND window = FindWindowA(windowClass, nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

Run StartAndClose(const Program& program) {
    Run run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string command = "\"" + program.Path + "\"";
    double started = Now();
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        std::printf("startup: cannot start %s\n", program.Path.c_str());
        return run;
    }
    HWND window = nullptr;
    for (int i = 0; i < 60000 && !window; ++i) {
        window = ShownWindow(program.WindowClass);
        if (!window)
            Sleep(1);
    }
    double closing = Now();
    if (window) {
        run.Shown = closing - started;
        // Closed once it waits for input, as a person would close it.
        WaitForInputIdle(info.hProcess, 60000);
        closing = Now();
        run.Idle = closing - started;
        PostMessageA(window, WM_CLOSE, 0, 0);
        for (int i = 0; i < 60000 && IsWindow(window) && IsWindowVisible(window); ++i)
            Sleep(1);
        run.Gone = Now() - closing;
    }
    if (WaitForSingleObject(info.hProcess, 60000) == WAIT_TIMEOUT)
        TerminateProcess(info.hProcess, 99);
    run.Ended = Now() - closing;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return run;
}

double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Measure(const Program& blank, const Program& utility, int runs, DWORD spooler,
             const char* spoolerName) {
    std::vector<double> blankShown, blankGone, shown, idle, gone, ended;
    bool controlled = true;
    for (int i = 0; i < runs; ++i) {
        controlled = SetSpooler(spooler) && controlled;
        Run b = StartAndClose(blank);
        blankShown.push_back(b.Shown);
        blankGone.push_back(b.Gone);
        controlled = SetSpooler(spooler) && controlled;
        Run u = StartAndClose(utility);
        shown.push_back(u.Shown);
        idle.push_back(u.Idle);
        gone.push_back(u.Gone);
        ended.push_back(u.Ended);
    }
    double blankMedian = Median(blankShown), utilityMedian = Median(shown);
    std::printf("spooler %s at every start%s, medians of %d runs each:\n", spoolerName,
                controlled ? "" : " (could not always be set: no right or no service)", runs);
    std::printf("  blank window: start to shown        %7.3f s, close to gone %7.3f s\n",
                blankMedian, Median(blankGone));
    std::printf("  didezir.exe:  start to main window  %7.3f s, to ready for input %7.3f s\n",
                utilityMedian, Median(idle));
    std::printf("  ratio, didezir.exe / blank window   %7.2f\n",
                blankMedian > 0 ? utilityMedian / blankMedian : -1.0);
    std::printf("  didezir.exe:  close request to window gone   %7.3f s\n", Median(gone));
    std::printf("  didezir.exe:  close request to process ended %7.3f s\n", Median(ended));
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const char* only = argc > 2 ? argv[2] : "";
    Program blank{"blank window", WindowsPath(BLANK_WINDOW_EXE), "BlankBenchWindow"};
    Program utility{"didezir.exe", WindowsPath(DIDEZIR_EXE), "TMainForm"};
    if (!*only || !std::strcmp(only, "stopped"))
        Measure(blank, utility, runs, SERVICE_STOPPED, "stopped");
    if (!*only || !std::strcmp(only, "running"))
        Measure(blank, utility, runs, SERVICE_RUNNING, "running");
    // Running, as the utility leaves it at exit.
    SetSpooler(SERVICE_RUNNING);
    return 0;
}
