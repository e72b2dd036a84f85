// Runs the fleet tool as its own process, as a script would, and keeps what
// it wrote to standard output and standard error and its exit status.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct CliRun {
    DWORD Status = 0xFFFFFFFF;
    std::string Out, Err;
    DWORD Ms = 0; // wall time
    bool TimedOut = false;
    // The program ended but something it started still holds its output.
    bool PipesLeftOpen = false;

    std::vector<std::string> OutLines() const;
};

// The built programs' Windows paths.
std::string CliPath();       // didezir-cli.exe
std::string WarpedCliPath(); // the same tool with a clock 10 times as fast
std::string LongLineCliPath(); // the same tool whose workers write a line without end
std::string ForgedWorkerPath(); // a program that writes a forged "ok" result record
std::string TestServicePath();

// Handles every program started here inherits besides its output.
extern std::vector<HANDLE> Inherited;

// Runs program with the argument text, ending it after timeoutMs; input,
// when given, is written to its standard input, which then ends.
CliRun RunProgram(const std::string& program, const std::string& args, DWORD timeoutMs = 120000,
                  const std::string* input = nullptr);

// A program started and not yet waited for, so a test can act on it (and on
// the workers it starts) meanwhile. program is UTF-8.
class StartedProgram {
  public:
    // flags: creation flags, e.g. CREATE_NEW_PROCESS_GROUP.
    // input, when given, is written to its standard input, which then ends;
    // until inputAfterMs have passed, the program waits for it.
    StartedProgram(const std::string& program, const std::string& args, DWORD flags = 0,
                   const std::string* input = nullptr, DWORD inputAfterMs = 0);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Started() const { return started_; }
    HANDLE Process() const { return process_.hProcess; }
    HANDLE Thread() const { return process_.hThread; } // resumes one started suspended
    DWORD Id() const { return process_.dwProcessId; }
    // Waits for it to end (ending it after timeoutMs) and for its output.
    CliRun Wait(DWORD timeoutMs = 120000);

    struct Drain;

  private:
    std::string command_;
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
    DWORD startError_ = 0;
    bool waited_ = false;
    DWORD start_ = 0;
    HANDLE outRead_ = nullptr, errRead_ = nullptr;
    HANDLE readers_[2] = {nullptr, nullptr};
    Drain* drains_ = nullptr;
};

// Ctrl-C into a program's console, as a key pressed there. Every process of
// that console gets it, the caller too, which ignores it from now on and
// leaves the console again at once. False with the reason when it could
// not be given.
bool PressCtrlC(DWORD processId, std::string* why);
// The same, then waits up to 10 s for the program to end; tookMs is how
// long it took from the key.
bool PressCtrlCAndTime(StartedProgram& program, DWORD* tookMs, std::string* why);

inline CliRun RunCli(const std::string& args, DWORD timeoutMs = 120000) {
    return RunProgram(CliPath(), args, timeoutMs);
}

inline CliRun RunCliWithInput(const std::string& args, const std::string& input) {
    return RunProgram(CliPath(), args, 120000, &input);
}
