#include "tests/cli/cli_process.h"

#include "app/cli/child_process.h"

#include <gtest/gtest.h>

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

struct Drain {
    HANDLE Pipe;
    std::string Text;
};

DWORD WINAPI DrainPipe(void* context) {
    auto* drain = static_cast<Drain*>(context);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(drain->Pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        drain->Text.append(buffer, got);
    return 0;
}

// After the program ended its pipes must close soon: a process it left
// behind holding them would make every caller that reads to the end hang.
constexpr DWORD kPipeCloseMs = 10000;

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

std::string TestServicePath() {
    return WindowsPath(DIDEZIR_TEST_SERVICE);
}

// Writes the whole input on a thread of its own, so a program that reads
// slowly cannot block the test, then closes the pipe: the end of the input.
struct Feed {
    HANDLE Pipe;
    std::string Bytes;
};

DWORD WINAPI FeedPipe(void* context) {
    auto* feed = static_cast<Feed*>(context);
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

CliRun RunProgram(const std::string& program, const std::string& args, DWORD timeoutMs,
                  const std::string* input) {
    CliRun run;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inheritable, 0);
    CreatePipe(&errRead, &errWrite, &inheritable, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE inRead = nullptr, inWrite = nullptr;
    if (input) {
        CreatePipe(&inRead, &inWrite, &inheritable, 0);
        SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    }
    std::string command = "\"" + program + "\" " + args;
    PROCESS_INFORMATION process = {};
    DWORD start = GetTickCount();
    // Only its pipes: the simulated printers' sockets must stay this process's.
    bool started = StartChild(command, outWrite, errWrite, Inherited, &process, inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (input) {
        CloseHandle(inRead);
        HANDLE feeder = CreateThread(nullptr, 0, FeedPipe, new Feed{inWrite, *input}, 0, nullptr);
        CloseHandle(feeder);
    }
    // Leaked when a pipe never closes, so a stuck reader cannot touch freed memory.
    auto* drains = new Drain[2]{{outRead, {}}, {errRead, {}}};
    bool closed = false;
    if (started) {
        HANDLE readers[2] = {CreateThread(nullptr, 0, DrainPipe, &drains[0], 0, nullptr),
                             CreateThread(nullptr, 0, DrainPipe, &drains[1], 0, nullptr)};
        if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
            run.TimedOut = true;
            TerminateProcess(process.hProcess, 255);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        run.Ms = GetTickCount() - start;
        GetExitCodeProcess(process.hProcess, &run.Status);
        closed = WaitForMultipleObjects(2, readers, TRUE, kPipeCloseMs) == WAIT_OBJECT_0;
        CloseHandle(readers[0]);
        CloseHandle(readers[1]);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (run.TimedOut)
        ADD_FAILURE() << command << ": still running after " << timeoutMs << " ms";
    if (!closed) {
        run.PipesLeftOpen = started;
        ADD_FAILURE() << command << ": its output stayed open after it ended";
        return run;
    }
    run.Out = drains[0].Text;
    run.Err = drains[1].Text;
    delete[] drains;
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}
