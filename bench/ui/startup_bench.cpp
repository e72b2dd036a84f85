// Start-up and closing of didezir.exe, stripped as released, beside a blank
// Win32 window and the same window importing the common controls, started in
// the same run: time from starting the program to its window being shown and
// to its waiting for input, from the close request to the window being gone
// from the screen, and to the process having ended (services started again, port library torn
// down). A build of the same sources with marks between the start-up steps (also stripped) gives
// the split of that time by step. The programs take turns, and before every start the spooler is
// put into the same state, so each start of the utility finds the same work. Reports medians only.
//   startup_bench [RUNS] [stopped|running]   (10, both states)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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
    // The marked build's steps in the order written: name, s from the start.
    std::vector<std::pair<std::string, double>> Marks;
};

std::string WindowsPath(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

double Frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}

double Now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / Frequency();
}

// "mark STEP COUNTER" lines as the marked build writes them.
std::vector<std::pair<std::string, double>> ReadMarks(HANDLE pipe, double started) {
    std::string text;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    std::vector<std::pair<std::string, double>> marks;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t first = line.find(' '), last = line.rfind(' ');
        if (line.compare(0, 5, "mark ") != 0 || first == last) {
            continue;
        }
        double at = std::stod(line.substr(last + 1)) / Frequency() - started;
        marks.emplace_back(line.substr(first + 1, last - first - 1), at);
    }
    return marks;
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

Run StartAndClose(const Program& program, bool marked = false) {
    Run run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // The marked build writes its marks to standard output: a pipe, read
    // once it has ended.
    HANDLE marksRead = nullptr, marksWrite = nullptr;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (marked && CreatePipe(&marksRead, &marksWrite, &inherit, 1 << 16)) {
        SetHandleInformation(marksRead, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = marksWrite;
    }
    std::string command = "\"" + program.Path + "\"";
    double started = Now();
    BOOL made = CreateProcessA(nullptr, &command[0], nullptr, nullptr, marksWrite != nullptr, 0,
                               nullptr, nullptr, &startup, &info);
    if (marksWrite) {
        CloseHandle(marksWrite);
    }
    if (!made) {
        std::printf("startup: cannot start %s\n", program.Path.c_str());
        if (marksRead) {
            CloseHandle(marksRead);
        }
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
    if (marksRead) {
        run.Marks = ReadMarks(marksRead, started);
        CloseHandle(marksRead);
    }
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

// The marked runs' time by step: from the start to the first mark, between
// marks, and from the last mark to waiting for input; medians, in the order
// of the steps.
void PrintSplit(const std::vector<Run>& runs) {
    std::vector<std::string> steps;
    std::map<std::string, std::vector<double>> times;
    for (const Run& run : runs) {
        std::string from = "start";
        double at = 0;
        std::vector<std::pair<std::string, double>> marks = run.Marks;
        if (run.Idle >= 0) {
            marks.emplace_back("ready for input", run.Idle);
        }
        for (const auto& mark : marks) {
            std::string step = from + " to " + mark.first;
            if (!times.count(step)) {
                steps.push_back(step);
            }
            times[step].push_back(mark.second - at);
            from = mark.first;
            at = mark.second;
        }
    }
    std::printf("  split by step (marked build, stripped), medians:\n");
    for (const std::string& step : steps) {
        std::printf("    %-36s %7.3f s\n", step.c_str(), Median(times[step]));
    }
}

void Measure(const Program& blank, const Program& withControls, const Program& utility,
             const Program& marked, int runs, DWORD spooler, const char* spoolerName) {
    std::vector<double> blankShown, blankIdle, blankGone, shown, idle, gone, ended;
    std::vector<double> controlsShown, controlsIdle;
    std::vector<Run> markedRuns;
    bool controlled = true;
    for (int i = 0; i < runs; ++i) {
        controlled = SetSpooler(spooler) && controlled;
        Run b = StartAndClose(blank);
        blankShown.push_back(b.Shown);
        blankIdle.push_back(b.Idle);
        blankGone.push_back(b.Gone);
        controlled = SetSpooler(spooler) && controlled;
        Run c = StartAndClose(withControls);
        controlsShown.push_back(c.Shown);
        controlsIdle.push_back(c.Idle);
        controlled = SetSpooler(spooler) && controlled;
        Run u = StartAndClose(utility);
        shown.push_back(u.Shown);
        idle.push_back(u.Idle);
        gone.push_back(u.Gone);
        ended.push_back(u.Ended);
        controlled = SetSpooler(spooler) && controlled;
        markedRuns.push_back(StartAndClose(marked, true));
    }
    double blankMedian = Median(blankShown), utilityMedian = Median(shown);
    double blankReady = Median(blankIdle), utilityReady = Median(idle);
    std::printf("spooler %s at every start%s, medians of %d runs each:\n", spoolerName,
                controlled ? "" : " (could not always be set: no right or no service)", runs);
    std::printf("  blank window: start to shown        %7.3f s, to ready for input %7.3f s,"
                " close to gone %7.3f s\n",
                blankMedian, blankReady, Median(blankGone));
    double controlsMedian = Median(controlsShown), controlsReady = Median(controlsIdle);
    std::printf("  blank window importing the common controls: start to shown %7.3f s,"
                " to ready for input %7.3f s\n",
                controlsMedian, controlsReady);
    std::printf("  didezir.exe:  start to main window  %7.3f s, to ready for input %7.3f s\n",
                utilityMedian, utilityReady);
    std::printf("  ratio, didezir.exe / blank window   %7.2f shown, %7.2f ready for input\n",
                blankMedian > 0 ? utilityMedian / blankMedian : -1.0,
                blankReady > 0 ? utilityReady / blankReady : -1.0);
    std::printf("  ratio, blank window importing the common controls / blank window"
                " %5.2f shown, %5.2f ready for input\n",
                blankMedian > 0 ? controlsMedian / blankMedian : -1.0,
                blankReady > 0 ? controlsReady / blankReady : -1.0);
    std::printf("  didezir.exe:  close request to window gone   %7.3f s\n", Median(gone));
    std::printf("  didezir.exe:  close request to process ended %7.3f s\n", Median(ended));
    PrintSplit(markedRuns);
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const char* only = argc > 2 ? argv[2] : "";
    Program blank{"blank window", WindowsPath(BLANK_WINDOW_EXE), "BlankBenchWindow"};
    Program withControls{"blank window importing the common controls",
                         WindowsPath(BLANK_CONTROLS_EXE), "BlankBenchWindow"};
    Program utility{"didezir.exe", WindowsPath(DIDEZIR_EXE), "TMainForm"};
    Program marked{"didezir.exe, marked", WindowsPath(DIDEZIR_MARKED_EXE), "TMainForm"};
    if (!*only || !std::strcmp(only, "stopped"))
        Measure(blank, withControls, utility, marked, runs, SERVICE_STOPPED, "stopped");
    if (!*only || !std::strcmp(only, "running"))
        Measure(blank, withControls, utility, marked, runs, SERVICE_RUNNING, "running");
    // Running, as the utility leaves it at exit.
    SetSpooler(SERVICE_RUNNING);
    return 0;
}
