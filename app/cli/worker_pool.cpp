/*
 * Runs one child process per target, at most parallel_ at a time, and turns each child's output
 * records into exactly one result per target. Start spawns a supervisor thread that launches
 * workers in target order and blocks on changed_ while running_ is at the limit. Each launched
 * worker gets a reader thread that parses its pipe and calls Report, which passes the result on
 * and frees a slot. done_ is set only when every target ran without a stop; after a stop, Finish
 * ends stragglers, joins every thread and reports targets never started.
 */
#include "app/cli/worker_pool.h"

#include "app/cli/child_process.h"
#include "app/cli/model_names.h"
#include "app/cli/worker_record.h"

#include <cstdint>
#include <memory>
#include <string>

const char kInterrupted[] = "Interrupted.";

namespace {

const char kWorkerLost[] = "The worker for this printer ended without a result.";
const char kWorkerNotStarted[] = "The worker for this printer could not be started.";
// How long stopped workers get to close their ports and report.
constexpr DWORD kStopGraceMs = 5000;
// Condition waits also wake at this interval, because the stop event never notifies changed_; a
// stop is seen within 100 ms.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

std::string OwnPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A worker's standard error. Not its output pipe: Wine hands the standard
// error of the first process that needs the desktop to the desktop process
// it starts then, which outlives the run and would keep the pipe open.
HANDLE NullDevice() {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    // Opened once and kept for the process's life, and inheritable so StartChild can hand it to
    // every worker.
    static HANDLE device = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr);
    return device;
}

} // namespace

WorkerPool::WorkerPool(CliCommand op, int model, int parallel, HANDLE stopEvent,
                       Callbacks callbacks)
    : op_(op), model_(model), parallel_(parallel), stop_(stopEvent),
      callbacks_(std::move(callbacks)), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

WorkerPool::~WorkerPool() {
    Finish();
    CloseHandle(done_);
}

void WorkerPool::Start(const std::vector<Target>& targets) {
    targets_ = targets;
    supervisor_ = std::thread(&WorkerPool::Supervise, this);
}

bool WorkerPool::StopRequested() const {
    return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0;
}

void WorkerPool::Supervise() {
    for (const Target& target : targets_) {
        std::unique_lock<std::mutex> hold(lock_);
        while (running_ >= parallel_ && !StopRequested())
            changed_.wait_for(hold, kStopPoll);
        if (StopRequested())
            break;
        // workers_ grows only here and in target order, so its size counts the targets started;
        // Finish relies on that.
        workers_.push_back(std::make_unique<Worker>());
        Worker& worker = *workers_.back();
        worker.Aim = target;
        ++running_;
        hold.unlock();
        // A failed launch still goes through Report, so the slot taken above is returned and the
        // target gets its line.
        if (!Launch(worker)) {
            TargetResult result;
            result.Message = kWorkerNotStarted;
            Report(worker, result);
        }
    }
    std::unique_lock<std::mutex> hold(lock_);
    while (running_ > 0)
        changed_.wait(hold);
    if (!StopRequested())
        SetEvent(done_);
}

bool WorkerPool::Launch(Worker& worker) {
    SECURITY_ATTRIBUTES plain = {sizeof plain, nullptr, FALSE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &plain, 0))
        return false;
    // The stop event is inherited, so its handle value on the command line is valid in the child
    // too.
    std::string command = Quoted(OwnPath()) + " --worker " +
                          std::to_string(reinterpret_cast<uintptr_t>(stop_)) + " " +
                          CommandName(op_) + " " + worker.Aim.Name;
    if (op_ == CliCommand::Set)
        command += std::string(" --model ") + ModelDisplayName(model_);
    PROCESS_INFORMATION process = {};
    bool started = StartChild(command, writeEnd, NullDevice(), {stop_}, &process);
    // The parent's copy of the write end is closed at once, so ReadFile sees end of file as soon
    // as the child's copy closes.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    CloseHandle(process.hThread);
    worker.Process = process.hProcess;
    worker.Output = readEnd;
    worker.Reader = std::thread(&WorkerPool::Read, this, &worker);
    return true;
}

void WorkerPool::Read(Worker* worker) {
    std::string pending;
    TargetResult result;
    result.Message = kWorkerLost;
    char buffer[512];
    DWORD got = 0;
    // Output comes in arbitrary chunks; pending holds a partial line until its newline, and lines
    // that do not parse are skipped.
    while (ReadFile(worker->Output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            WorkerRecord record;
            if (!ParseWorkerRecord(line, &record))
                continue;
            if (record.IsProgress && callbacks_.Progress)
                callbacks_.Progress(worker->Aim.Name, record.Progress);
            if (record.IsResult)
                result = record.Result;
        }
    }
    // The slot is freed only after the process has ended. The last result record wins, and none at
    // all means the worker was lost, or interrupted if a stop was asked.
    WaitForSingleObject(worker->Process, INFINITE);
    if (result.Message == kWorkerLost && StopRequested())
        result.Message = kInterrupted;
    Report(*worker, result);
}

void WorkerPool::Report(Worker& worker, TargetResult result) {
    result.Target = worker.Aim.Name;
    result.Op = op_;
    if (callbacks_.Result)
        callbacks_.Result(result);
    std::lock_guard<std::mutex> hold(lock_);
    worker.Reported = true;
    --running_;
    changed_.notify_all();
}

void WorkerPool::Finish() {
    if (supervisor_.joinable()) {
        // Workers see the stop event at their next sleep and end by
        // themselves; one stuck in a system call is ended after a grace time.
        DWORD started = GetTickCount();
        std::unique_lock<std::mutex> hold(lock_);
        while (running_ > 0 && GetTickCount() - started < kStopGraceMs)
            changed_.wait_for(hold, kStopPoll);
        for (auto& worker : workers_) {
            if (!worker->Reported && worker->Process)
                TerminateProcess(worker->Process, 1);
        }
        hold.unlock();
        supervisor_.join();
    }
    for (auto& worker : workers_) {
        if (worker->Reader.joinable())
            worker->Reader.join();
        if (worker->Process)
            CloseHandle(worker->Process);
        if (worker->Output)
            CloseHandle(worker->Output);
        worker->Process = worker->Output = nullptr;
    }
    // Targets past workers_.size() were never launched and are reported as interrupted; shrinking
    // targets_ afterwards keeps the destructor's second Finish from reporting them again.
    for (size_t i = workers_.size(); i < targets_.size(); ++i) {
        TargetResult result;
        result.Target = targets_[i].Name;
        result.Op = op_;
        result.Message = kInterrupted;
        if (callbacks_.Result)
            callbacks_.Result(result);
    }
    targets_.resize(workers_.size());
}
