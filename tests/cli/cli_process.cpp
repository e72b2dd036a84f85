#include "tests/cli/cli_process.h"

#include "fleet/worker_process.h"
#include "tests/cli/process_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// The build gives Unix paths; Wine shows the Unix root as drive Z:.
std::string WindowsPath(std::string unix) {
    for (char& c : unix) {
        if (c == '/')
            c = '\\';
    }
    return "Z:" + unix;
}

// After the program ended its pipes must close soon: a process it left
// behind holding them would make every caller that reads to the end hang.
constexpr DWORD kPipeCloseMs = 10000;
// How often, and how far apart, a program that could not be started at all
// is tried again.
constexpr int kStartTries = 3;
constexpr DWORD kStartRetryMs = 1000;

} // namespace

std::vector<HANDLE> Inherited;

std::vector<std::string> CliRun::OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string CliPath() {
    return WindowsPath(DIDEZIR_CLI);
}

std::string WarpedCliPath() {
    return WindowsPath(DIDEZIR_WARPED_CLI);
}

std::string LongLineCliPath() {
    return WindowsPath(DIDEZIR_LONG_LINE_CLI);
}

std::string ForgedWorkerPath() {
    return WindowsPath(DIDEZIR_FORGED_WORKER);
}

std::string TestServicePath() {
    return WindowsPath(DIDEZIR_TEST_SERVICE);
}

struct StartedProgram::Drain {
    HANDLE Pipe;
    std::string Text;
};

namespace {

DWORD WINAPI DrainPipe(void* context) {
    auto* drain = static_cast<StartedProgram::Drain*>(context);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(drain->Pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        drain->Text.append(buffer, got);
    return 0;
}

// Writes the whole input on a thread of its own, so a program that reads
// slowly cannot block the test, then closes the pipe: the end of the input.
struct Feed {
    HANDLE Pipe;
    std::string Bytes;
    DWORD AfterMs;
};

DWORD WINAPI FeedPipe(void* context) {
    auto* feed = static_cast<Feed*>(context);
    Sleep(feed->AfterMs);
    DWORD wrote = 0;
    for (size_t at = 0; at < feed->Bytes.size(); at += wrote) {
        if (!WriteFile(feed->Pipe, feed->Bytes.data() + at,
                       static_cast<DWORD>(feed->Bytes.size() - at), &wrote, nullptr))
            break;
    }
    CloseHandle(feed->Pipe);
    delete feed;
    return 0;
}

// The children of a program that ended, as the failure that names them
// needs them: the usual reason its output is still held.
std::string StillRunningChildren(DWORD parent) {
    std::string text;
    for (DWORD id : ChildProcessIds(parent)) {
        HANDLE child = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        DWORD code = 0;
        const bool running = child && GetExitCodeProcess(child, &code) && code == STILL_ACTIVE;
        if (child)
            CloseHandle(child);
        if (!running)
            continue;
        text += " [" + std::to_string(id) + "]";
        for (wchar_t c : ProcessCommandLine(id))
            text += c < 128 ? static_cast<char>(c) : '?';
    }
    return text;
}

} // namespace

StartedProgram::StartedProgram(const std::string& program, const std::string& args, DWORD flags,
                               const std::string* input, DWORD inputAfterMs)
    : command_("\"" + program + "\" " + args) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE outWrite, errWrite;
    CreatePipe(&outRead_, &outWrite, &inheritable, 0);
    CreatePipe(&errRead_, &errWrite, &inheritable, 0);
    SetHandleInformation(outRead_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead_, HANDLE_FLAG_INHERIT, 0);
    HANDLE inRead = nullptr, inWrite = nullptr;
    if (input) {
        CreatePipe(&inRead, &inWrite, &inheritable, 0);
        SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    }
    start_ = GetTickCount();
    // Only its pipes: the simulated printers' sockets must stay this process's.
    // A start can fail before the program runs at all (error 193 while its
    // file is being written, a loader that could not be forked): that is
    // the machine's, not the program's, so it is tried again, and said.
    for (int tries = 1; tries <= kStartTries; ++tries) {
        started_ = StartChild(command_, outWrite, errWrite, Inherited, &process_, flags, inRead);
        if (started_)
            break;
        startError_ = GetLastError();
        std::fprintf(stderr, "%s: start %d of %d failed, error %lu\n", command_.c_str(), tries,
                     kStartTries, static_cast<unsigned long>(startError_));
        Sleep(kStartRetryMs);
        start_ = GetTickCount();
    }
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (input) {
        CloseHandle(inRead);
        HANDLE feeder = CreateThread(nullptr, 0, FeedPipe, new Feed{inWrite, *input, inputAfterMs}, 0, nullptr);
        CloseHandle(feeder);
    }
    // Leaked when a pipe never closes, so a stuck reader cannot touch freed memory.
    drains_ = new Drain[2]{{outRead_, {}}, {errRead_, {}}};
    if (started_) {
        readers_[0] = CreateThread(nullptr, 0, DrainPipe, &drains_[0], 0, nullptr);
        readers_[1] = CreateThread(nullptr, 0, DrainPipe, &drains_[1], 0, nullptr);
    }
}

StartedProgram::~StartedProgram() {
    if (!waited_)
        Wait(0);
}

CliRun StartedProgram::Wait(DWORD timeoutMs) {
    waited_ = true;
    CliRun run;
    bool closed = false;
    std::string leftBehind;
    if (started_) {
        if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
            run.TimedOut = timeoutMs > 0;
            TerminateProcess(process_.hProcess, 255);
            WaitForSingleObject(process_.hProcess, INFINITE);
        }
        run.Ms = GetTickCount() - start_;
        GetExitCodeProcess(process_.hProcess, &run.Status);
        closed = WaitForMultipleObjects(2, readers_, TRUE, kPipeCloseMs) == WAIT_OBJECT_0;
        if (!closed)
            leftBehind = StillRunningChildren(process_.dwProcessId);
        CloseHandle(readers_[0]);
        CloseHandle(readers_[1]);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    if (run.TimedOut)
        ADD_FAILURE() << command_ << ": still running after " << timeoutMs << " ms";
    if (!started_) {
        ADD_FAILURE() << command_ << ": could not be started, error " << startError_;
        return run;
    }
    if (!closed) {
        run.PipesLeftOpen = true;
        ADD_FAILURE() << command_ << ": its output stayed open after it ended; still running:"
                      << (leftBehind.empty() ? " none of its children" : leftBehind);
        return run;
    }
    run.Out = drains_[0].Text;
    run.Err = drains_[1].Text;
    delete[] drains_;
    CloseHandle(outRead_);
    CloseHandle(errRead_);
    return run;
}

CliRun RunProgram(const std::string& program, const std::string& args, DWORD timeoutMs,
                  const std::string* input) {
    StartedProgram started(program, args, 0, input);
    return started.Wait(timeoutMs);
}

namespace {

BOOL WINAPI IgnoreControlEvents(DWORD) {
    return TRUE;
}

} // namespace

bool PressCtrlC(DWORD processId, std::string* why) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
    SetConsoleCtrlHandler(IgnoreControlEvents, TRUE);
    FreeConsole();
    bool sent = false;
    if (!AttachConsole(processId)) {
        *why = "AttachConsole: " + std::to_string(GetLastError());
    } else {
        sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE;
        if (!sent)
            *why = "GenerateConsoleCtrlEvent: " + std::to_string(GetLastError());
        FreeConsole();
    }
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
    return sent;
}

bool PressCtrlCAndTime(StartedProgram& program, DWORD* tookMs, std::string* why) {
    const DWORD asked = GetTickCount();
    if (!PressCtrlC(program.Id(), why))
        return false;
    WaitForSingleObject(program.Process(), 10000);
    *tookMs = GetTickCount() - asked;
    return true;
}
