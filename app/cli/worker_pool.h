// Runs the conversations with network printers in worker processes, up to N
// at once. The transports keep their locks and queues once per class, so one
// process can hold one conversation per port type at a time; a process per
// printer gives each conversation a port library of its own. A worker is
// this same program started with --worker for one target.
#pragma once

#include "app/cli/command_line.h"
#include "app/cli/report.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
  public:
    struct Callbacks {
        std::function<void(const TargetResult&)> Result;
        std::function<void(const std::string& target, int percent)> Progress;
    };

    // stopEvent: the run's stop request, inherited by every worker.
    WorkerPool(CliCommand op, int model, int parallel, HANDLE stopEvent, Callbacks callbacks);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts working through the targets on a thread of its own.
    void Start(const std::vector<Target>& targets);
    // Signalled once every target has its result.
    HANDLE Done() const { return done_; }
    // After a stop request: waits a little for the workers to end on their
    // own, ends the rest, and returns when no worker is left. Targets never
    // started, and workers that had to be ended, get "Interrupted.".
    void Finish();

  private:
    struct Worker {
        Target Aim;
        HANDLE Process = nullptr;
        HANDLE Output = nullptr;
        std::thread Reader;
        bool Reported = false;
    };

    void Supervise();
    bool Launch(Worker& worker);
    void Read(Worker* worker);
    void Report(Worker& worker, TargetResult result);
    bool StopRequested() const;

    const CliCommand op_;
    const int model_;
    const int parallel_;
    const HANDLE stop_;
    Callbacks callbacks_;
    std::vector<Target> targets_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex lock_;
    std::condition_variable changed_;
    int running_ = 0;
    HANDLE done_;
    std::thread supervisor_;
};

extern const char kInterrupted[];
