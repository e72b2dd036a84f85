// The last guard of a run: once every target's deadline has passed, the run
// ends whatever its threads still wait for. The workers' deadlines and
// graces end a run long before; this limit holds when something else does
// not.
#pragma once

#include "cli/command_line.h"

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

class Output;

class RunLimit {
  public:
    // Calls expire on a thread of its own once limitMs have passed on the
    // clock seam, unless this is destroyed first.
    RunLimit(DWORD limitMs, std::function<void()> expire);
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

  private:
    void Watch(DWORD start, DWORD limitMs);

    std::function<void()> expire_;
    HANDLE disarm_;
    std::thread watcher_;
};

// How long a run may take when every target takes its full deadline: the
// network targets parallel at a time, the local ones one after another
// beside them, and a grace for starting and ending workers.
DWORD RunLimitMs(CliCommand op, const std::vector<Target>& network, int parallel,
                 const std::vector<Target>& local);

extern const DWORD kRunGraceMs;

// Ends a run whose limit has passed: a row ("The printer did not answer in
// time.") for each of targets without one, the services the run stopped
// started again when it worked on local ports, and exit status 1.
[[noreturn]] void EndAtTheLimit(Output& output, const std::vector<std::string>& targets,
                                CliCommand op, bool localPorts);
