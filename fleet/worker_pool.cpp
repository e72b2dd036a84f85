#include "fleet/worker_pool.h"

#include "fleet/worker_process.h"
#include "fleet/worker_talk.h"
#include "app/port_policies.h"
#include "seam/clock.h"

#include <cstdint>
#include <cstdio>
#include <string>

const char kInterrupted[] = "Interrupted.";
const char kNoAnswerInTime[] = "The printer did not answer in time.";
const char kInterruptedAfterSetting[] =
    "Interrupted after the new setting was sent; the printer restarts with it. Check it with get.";
const char kNotReadBackInTime[] =
    "The new setting was sent, but it could not be read back in time; the printer restarts with "
    "it. Check it with get.";

namespace {

const char kWorkerLost[] = "The worker for this printer ended without a result.";
const char kLineTooLong[] =
    "The worker for this printer sent a line longer than 64 KiB and was ended.";
// Far beyond any record; a worker past it is no longer talking sense.
constexpr size_t kMaxLineBytes = 64 * 1024;
constexpr auto kStopPoll = std::chrono::milliseconds(100);
// How often a wait measured on the clock seam looks at it, in real time.
constexpr DWORD kClockPollMs = 20;
// How long a read may still bring bytes once the worker has ended: they are
// in the pipe already and come at once.
constexpr DWORD kLastBytesMs = 200;
// Deadlines run on the clock seam, which a test may run fast, so the
// supervisor looks at them at least this often in real time; more often
// while printers restart, so that each read-back starts soon after it is due.
constexpr auto kDeadlineCheck = std::chrono::milliseconds(1000);
constexpr auto kDueCheck = std::chrono::milliseconds(100);

// Waits for handle until ms have passed on the clock seam, which a test may
// move on by itself.
bool WaitOnClock(HANDLE handle, DWORD ms) {
    const DWORD start = seam::TickCount();
    for (;;) {
        if (WaitForSingleObject(handle, kClockPollMs) == WAIT_OBJECT_0)
            return true;
        if (seam::TicksSince(start) >= ms)
            return false;
    }
}

bool IsSet(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

void CloseProcess(WorkerProcess& process) {
    for (HANDLE h : {process.Process, process.Thread, process.Output, process.Input}) {
        if (h)
            CloseHandle(h);
    }
    process = WorkerProcess();
}

HANDLE Duplicate(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle)
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    return copy;
}

// The run's stop event and the job, as a start that outlives the pool still
// uses them.
struct StartHandles {
    HANDLE Stop, Job;
    StartHandles(HANDLE stop, HANDLE job) : Stop(Duplicate(stop)), Job(Duplicate(job)) {}
    ~StartHandles() {
        if (Stop)
            CloseHandle(Stop);
        if (Job)
            CloseHandle(Job);
    }
};

WorkerPool::Starter RealStarter(HANDLE stop, HANDLE job) {
    auto handles = std::make_shared<StartHandles>(stop, job);
    return [handles](const WorkerOrders& given, WorkerProcess* worker, const char** why) {
        WorkerOrders orders = given;
        orders.StopEvent = reinterpret_cast<uintptr_t>(handles->Stop);
        return StartWorker(orders, handles->Stop, handles->Job, worker, why);
    };
}

} // namespace

const DWORD kWorkerStopGraceMs = 5000;
const DWORD kWorkerEndMs = 3000;
// More than all of a conversation's byte waits and connection attempts
// together.
const DWORD kTurnLimitMs = 120000;
const DWORD kReadBackStartMs = 120000;

// One worker's start, shared by the worker's thread and the thread that
// starts its process: that call may never come back, so its thread can be
// left behind, and whatever it started late is ended there.
struct WorkerPool::Launch {
    std::mutex Lock;
    bool Wanted = true;   // Lock; cleared when the worker's thread gives up
    bool Returned = false; // Lock
    bool Started = false;
    const char* Why = kWorkerNotStarted;
    WorkerProcess Process;
    HANDLE Back = CreateEventW(nullptr, TRUE, FALSE, nullptr); // set as the start returns
    ~Launch() {
        if (Back)
            CloseHandle(Back);
    }

    static void Run(std::shared_ptr<Launch> launch, Starter starter, WorkerOrders orders) {
        WorkerProcess process;
        const char* why = kWorkerNotStarted;
        const bool started = starter(orders, &process, &why);
        std::lock_guard<std::mutex> hold(launch->Lock);
        if (!launch->Wanted && started) {
            TerminateProcess(process.Process, 1);
            CloseProcess(process);
        }
        launch->Started = started;
        launch->Why = why;
        launch->Process = process;
        launch->Returned = true;
        SetEvent(launch->Back);
    }
};

WorkerPool::Worker::Worker() : GiveUp(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WorkerPool::Worker::~Worker() {
    if (GiveUp)
        CloseHandle(GiveUp);
}

std::string WorkerAim(const Target& target) {
    return target.Address.empty() ? target.Name : target.Address;
}

namespace {

DWORD SetWaitMs(const Target& target) {
    return static_cast<DWORD>(SetWaitSeconds(target.Config.PortType)) * 1000;
}

} // namespace

DWORD TargetDeadlineMs(CliCommand op, const Target& target) {
    if (op != CliCommand::Set)
        return kTurnLimitMs;
    return kTurnLimitMs + SetWaitMs(target) + kReadBackStartMs + kTurnLimitMs;
}

WorkerPool::WorkerPool(CliCommand op, int model, int parallel, int retries, HANDLE stopEvent,
                       Callbacks callbacks, Starter starter)
    : op_(op), model_(model), parallel_(parallel), retries_(retries), stop_(stopEvent),
      callbacks_(std::move(callbacks)), job_(CreateWorkerJob()),
      starter_(starter ? std::move(starter) : RealStarter(stopEvent, job_)),
      done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      abandon_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

WorkerPool::~WorkerPool() {
    Finish();
    if (job_)
        CloseHandle(job_);
    CloseHandle(done_);
    CloseHandle(abandon_);
}

void WorkerPool::Start(const std::vector<Target>& targets) {
    targets_ = targets;
    supervisor_ = std::thread(&WorkerPool::Supervise, this);
}

bool WorkerPool::StopRequested() const {
    return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0;
}

void WorkerPool::Supervise() {
    size_t next = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (finishing_ || StopRequested())
            break;
        FailLateReadBacks(hold);
        ShowWaits(hold);
        // A printer that has restarted comes before any new one: its
        // read-back is already due.
        if (running_ < parallel_) {
            if (Turn* due = DueReadBack()) {
                due->Now = Stage::ReadBack;
                --waiting_;
                ++running_;
                HandOut(*due);
                continue;
            }
        }
        if (running_ < parallel_ && next < targets_.size()) {
            turns_.push_back(std::make_unique<Turn>());
            Turn& turn = *turns_.back();
            turn.Aim = targets_[next++];
            ++running_;
            HandOut(turn);
            continue;
        }
        if (next == targets_.size() && running_ == 0 && waiting_ == 0)
            break;
        WaitForChange(hold);
    }
    while (running_ > 0 && !finishing_)
        WaitForChange(hold);
    const bool finishing = finishing_;
    hold.unlock();
    CloseInputs();
    if (!finishing && !StopRequested())
        SetEvent(done_);
}

WorkerPool::Turn* WorkerPool::DueReadBack() {
    Turn* due = nullptr;
    DWORD longest = 0;
    for (auto& turn : turns_) {
        if (turn->Now != Stage::Waiting || turn->Reported)
            continue;
        const DWORD since = seam::TicksSince(turn->SentAt);
        if (since >= turn->WaitMs && (!due || since - turn->WaitMs > longest)) {
            due = turn.get();
            longest = since - turn->WaitMs;
        }
    }
    return due;
}

void WorkerPool::FailLateReadBacks(std::unique_lock<std::mutex>& hold) {
    std::vector<Turn*> late;
    for (auto& turn : turns_) {
        if (turn->Now == Stage::Waiting && !turn->Reported &&
            seam::TicksSince(turn->SentAt) >= turn->WaitMs + kReadBackStartMs) {
            turn->Reported = true;
            late.push_back(turn.get());
        }
    }
    if (late.empty())
        return;
    hold.unlock();
    for (Turn* turn : late)
        Deliver(*turn, Unanswered(*turn, kNotReadBackInTime));
    hold.lock();
}

void WorkerPool::ShowWaits(std::unique_lock<std::mutex>& hold) {
    if (!callbacks_.Progress)
        return;
    std::vector<std::pair<const Turn*, int>> moved;
    for (auto& turn : turns_) {
        if (turn->Now == Stage::First || turn->Reported || turn->Shown == 100)
            continue;
        const DWORD since = seam::TicksSince(turn->SentAt);
        const int percent =
            turn->Now == Stage::ReadBack || since >= turn->WaitMs
                ? 100
                : static_cast<int>(static_cast<unsigned long long>(since) * 100 / turn->WaitMs);
        if (percent != turn->Shown) {
            turn->Shown = percent;
            moved.emplace_back(turn.get(), percent);
        }
    }
    if (moved.empty())
        return;
    hold.unlock();
    for (const auto& m : moved)
        callbacks_.Progress(m.first->Aim.Name, m.second);
    hold.lock();
}

void WorkerPool::HandOut(Turn& turn) {
    const std::string line = NextTargetLine(WorkerAim(turn.Aim), turn.Now == Stage::ReadBack);
    turn.LimitMs = kTurnLimitMs;
    for (auto& worker : workers_) {
        if (worker->Ended || worker->Ending || worker->Current || !worker->Input)
            continue;
        worker->Current = &turn;
        turn.OwnRights = worker->OwnRights;
        StartTurn(turn);
        DWORD put = 0;
        // A few bytes into an empty pipe: they never wait for the reader.
        if (WriteFile(worker->Input, line.data(), static_cast<DWORD>(line.size()), &put, nullptr) &&
            put == line.size())
            return;
        // Its input is gone, so the worker is ending: this turn goes to
        // another, and the worker takes no more.
        worker->Current = nullptr;
        worker->Ending = true;
    }
    workers_.push_back(std::make_unique<Worker>());
    Worker& worker = *workers_.back();
    worker.Current = &turn;
    worker.Aim = turn.Aim.Name;
    StartTurn(turn);
    // Its own thread starts it: a start that never comes back holds only
    // that thread, and the deadline still counts.
    worker.Thread = std::thread(&WorkerPool::Serve, this, &worker);
}

void WorkerPool::StartTurn(Turn& turn) {
    turn.Started = seam::TickCount();
    if (turn.Now == Stage::First)
        turn.HandedAt = GetTickCount();
}

void WorkerPool::WaitForChange(std::unique_lock<std::mutex>& hold) {
    // A stop request reaches the main thread, which calls Finish; that and
    // every result wake this wait. Otherwise only a deadline needs a look.
    changed_.wait_for(hold, waiting_ > 0 ? kDueCheck : kDeadlineCheck);
    EndOverdueWorkers(hold);
}

void WorkerPool::EndOverdueWorkers(std::unique_lock<std::mutex>& hold) {
    std::vector<Turn*> overdue;
    for (auto& worker : workers_) {
        Turn* turn = worker->Current;
        if (worker->Ended || !turn || seam::TicksSince(turn->Started) < turn->LimitMs)
            continue;
        // Claimed before the process ends, so its reader, which sees the end
        // at once, cannot report it lost instead.
        if (!turn->Reported) {
            turn->Reported = true;
            overdue.push_back(turn);
        }
        worker->Ending = true;
        SetEvent(worker->GiveUp);
        if (worker->Process)
            TerminateProcess(worker->Process, 1);
    }
    hold.unlock();
    for (Turn* turn : overdue)
        Deliver(*turn, Unanswered(*turn, kNoAnswerInTime));
    hold.lock();
}

void WorkerPool::Serve(Worker* worker) {
    const char* why = kWorkerNotStarted;
    if (StartProcess(*worker, &why)) {
        Read(worker);
        return;
    }
    Turn* unstarted = TakeLastTurn(*worker);
    if (unstarted)
        Report(*unstarted, Unanswered(*unstarted, why));
    std::lock_guard<std::mutex> hold(lock_);
    worker->Ended = true;
    changed_.notify_all();
}

WorkerPool::Turn* WorkerPool::TakeLastTurn(Worker& worker) {
    std::lock_guard<std::mutex> hold(lock_);
    Turn* turn = worker.Current;
    worker.Current = nullptr;
    worker.Ending = true;
    return turn;
}

bool WorkerPool::StartProcess(Worker& worker, const char** why) {
    WorkerOrders orders;
    orders.Op = op_;
    orders.Model = model_;
    orders.Force = Force;
    orders.Check = Check;
    {
        std::lock_guard<std::mutex> hold(lock_);
        orders.First = WorkerAim(worker.Current->Aim);
        orders.ReadBack = worker.Current->Now == Stage::ReadBack;
    }
    orders.StopEvent = reinterpret_cast<uintptr_t>(stop_);
    orders.Retries = retries_;
    auto launch = std::make_shared<Launch>();
    if (!launch->Back)
        return false;
    std::thread(&Launch::Run, launch, starter_, orders).detach();
    HANDLE waits[] = {launch->Back, worker.GiveUp, abandon_};
    WaitForMultipleObjects(3, waits, FALSE, INFINITE);
    WorkerProcess started;
    {
        std::lock_guard<std::mutex> hold(launch->Lock);
        if (!launch->Returned) {
            launch->Wanted = false;
            Warn("didezir-cli: the worker for " + worker.Aim +
                 " was still being started when it was given up; it is left behind\n");
            *why = StopRequested() ? kInterrupted : kNoAnswerInTime;
            return false;
        }
        if (!launch->Started) {
            *why = launch->Why;
            return false;
        }
        started = launch->Process;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        worker.Process = started.Process;
        worker.Output = started.Output;
        worker.Input = started.Input;
        worker.OwnRights = started.OwnRights;
        if (worker.Current)
            worker.Current->OwnRights = started.OwnRights;
        // Given up, or every worker ended, while this one was being started.
        if (worker.Ending || Abandoned())
            TerminateProcess(started.Process, 1);
    }
    if (started.Thread) {
        ResumeThread(started.Thread);
        CloseHandle(started.Thread);
    }
    return true;
}

void WorkerPool::TakeLine(Worker& worker, std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    WorkerRecord record;
    if (!ParseWorkerRecord(line, &record))
        return;
    Turn* turn = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        turn = worker.Current;
        if (record.IsSent) {
            // Only a Set's first half ends so; from anything else it is no record.
            if (turn && turn->Now == Stage::First && op_ == CliCommand::Set && !Check)
                HoldWait(worker, *turn, record.Result);
            return;
        }
        // Idle before the result counts, so the next target can come here.
        if (record.IsResult)
            worker.Current = nullptr;
    }
    if (!turn || !record.IsResult)
        return;
    if (turn->Now == Stage::ReadBack) {
        // The row covers the whole Set: both halves and the wait between.
        record.Result.Ms = static_cast<DWORD>(GetTickCount() - turn->HandedAt);
        record.Result.Tries = turn->Tries;
        record.Result.Changed = true;
    }
    // Counts now, whatever the process does next.
    Report(*turn, record.Result);
}

void WorkerPool::HoldWait(Worker& worker, Turn& turn, const TargetResult& sent) {
    if (turn.Reported)
        return;
    worker.Current = nullptr;
    turn.Now = Stage::Waiting;
    // The port closed before the record left the worker, so the wait counted
    // from here is never shorter than the printer's restart.
    turn.SentAt = seam::TickCount();
    turn.WaitMs = SetWaitMs(turn.Aim);
    turn.Tries = sent.Tries;
    --running_;
    ++waiting_;
    changed_.notify_all();
}

void WorkerPool::Read(Worker* worker) {
    std::string pending;
    char buffer[512];
    OVERLAPPED io = {};
    io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD got = 0;
    bool tooLong = false;
    while (!tooLong && io.hEvent && ReadRecords(*worker, &io, buffer, sizeof buffer, &got)) {
        pending.append(buffer, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos && end <= kMaxLineBytes) {
            TakeLine(*worker, pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        // What is left is one line without its end yet.
        tooLong = pending.size() > kMaxLineBytes;
    }
    if (io.hEvent)
        CloseHandle(io.hEvent);
    if (tooLong)
        TerminateProcess(worker->Process, 1);
    AwaitEnd(*worker, tooLong || IsSet(worker->GiveUp) || Abandoned());
    Turn* unfinished = TakeLastTurn(*worker);
    if (unfinished)
        Report(*unfinished, Unanswered(*unfinished, StopRequested() ? kInterrupted
                                                    : tooLong       ? kLineTooLong
                                                                    : kWorkerLost));
    std::lock_guard<std::mutex> hold(lock_);
    worker->Ended = true;
    changed_.notify_all();
}

bool WorkerPool::ReadRecords(Worker& worker, OVERLAPPED* io, char* buffer, DWORD size,
                             DWORD* got) {
    *got = 0;
    ResetEvent(io->hEvent);
    if (!ReadFile(worker.Output, buffer, size, nullptr, io) && GetLastError() != ERROR_IO_PENDING)
        return false; // every writer has gone
    // Once the worker has ended, all it wrote is in the pipe already, so a
    // read that finds nothing at once never will.
    HANDLE waits[] = {io->hEvent, worker.Process, abandon_, worker.GiveUp};
    DWORD woke = WaitForMultipleObjects(4, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 && WaitForSingleObject(io->hEvent, kLastBytesMs) != WAIT_OBJECT_0)
        CancelIo(worker.Output);
    // Also after a cancel: the OVERLAPPED is the driver's until it completes.
    return GetOverlappedResult(worker.Output, io, got, TRUE) && *got > 0;
}

void WorkerPool::AwaitEnd(Worker& worker, bool told) {
    // One that hangs on its way out gets a little time and is then ended.
    if (!told && WaitOnClock(worker.Process, kWorkerStopGraceMs))
        return;
    TerminateProcess(worker.Process, 1);
    if (WaitOnClock(worker.Process, kWorkerEndMs))
        return;
    // Stuck where not even that reaches it (a driver call, say): the job
    // ends it with the tool.
    std::string serving = worker.Aim;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (worker.Current)
            serving = worker.Current->Aim.Name;
    }
    Warn("didezir-cli: the worker for " + serving + " (process " +
         std::to_string(GetProcessId(worker.Process)) +
         ") did not end when told to; it is left to the job\n");
}

void WorkerPool::Warn(const std::string& line) {
    if (callbacks_.Warning) {
        callbacks_.Warning(line);
        return;
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

bool WorkerPool::Abandoned() const {
    return WaitForSingleObject(abandon_, 0) == WAIT_OBJECT_0;
}

void WorkerPool::Report(Turn& turn, TargetResult result) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (turn.Reported)
            return;
        turn.Reported = true;
    }
    Deliver(turn, std::move(result));
}

void WorkerPool::Deliver(Turn& turn, TargetResult result) {
    result.Target = turn.Aim.Name;
    result.Address = turn.Aim.Address;
    result.Op = op_;
    if (turn.OwnRights)
        NoteRanWithOwnRights(&result);
    if (callbacks_.Result)
        callbacks_.Result(result);
    // Counted only now, so the run is not done before its last line is out.
    std::lock_guard<std::mutex> hold(lock_);
    if (turn.Now == Stage::Waiting)
        --waiting_;
    else
        --running_;
    changed_.notify_all();
}

TargetResult WorkerPool::Unanswered(const Turn& turn, const char* message) {
    TargetResult result;
    // Past Set's first half the printer has the new setting, whatever
    // becomes of the read-back.
    result.Changed = turn.Now != Stage::First;
    result.Tries = turn.Tries;
    result.Message = result.Changed && message == kInterrupted ? kInterruptedAfterSetting : message;
    result.Ms = GetTickCount() - turn.HandedAt;
    return result;
}

void WorkerPool::CloseInputs() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& worker : workers_) {
        if (worker->Input)
            CloseHandle(worker->Input);
        worker->Input = nullptr;
    }
}

void WorkerPool::EndAll() {
    if (job_)
        TerminateJobObject(job_, 1);
    for (auto& worker : workers_) {
        SetEvent(worker->GiveUp);
        if (!worker->Ended && worker->Process)
            TerminateProcess(worker->Process, 1);
    }
}

void WorkerPool::Finish() {
    if (supervisor_.joinable()) {
        // Workers see the stop event at their next sleep and end by
        // themselves, idle ones at the end of their input; one stuck in a
        // system call is ended after a grace time.
        const DWORD started = seam::TickCount();
        std::unique_lock<std::mutex> hold(lock_);
        finishing_ = true;
        changed_.notify_all();
        hold.unlock();
        CloseInputs();
        hold.lock();
        while (running_ > 0 && seam::TicksSince(started) < kWorkerStopGraceMs)
            changed_.wait_for(hold, kStopPoll);
        // Also those that reported and linger: a worker never outlives Finish.
        bool lingering = false;
        for (auto& worker : workers_)
            lingering = lingering || !worker->Ended;
        while (lingering && seam::TicksSince(started) < kWorkerStopGraceMs) {
            changed_.wait_for(hold, kStopPoll);
            lingering = false;
            for (auto& worker : workers_)
                lingering = lingering || !worker->Ended;
        }
        EndAll();
        // Whatever holds a pipe open now holds it without a worker.
        SetEvent(abandon_);
        hold.unlock();
        supervisor_.join();
    }
    for (auto& worker : workers_) {
        // Each of these waits is bounded: see Serve.
        if (worker->Thread.joinable())
            worker->Thread.join();
        if (worker->Process)
            CloseHandle(worker->Process);
        if (worker->Output)
            CloseHandle(worker->Output);
        worker->Process = worker->Output = nullptr;
    }
    CloseInputs();
    // Printers stopped in their restart have the new setting all the same.
    for (auto& turn : turns_) {
        if (turn->Now == Stage::Waiting)
            Report(*turn, Unanswered(*turn, kInterrupted));
    }
    for (size_t i = turns_.size(); i < targets_.size(); ++i) {
        TargetResult result;
        result.Target = targets_[i].Name;
        result.Address = targets_[i].Address;
        result.Op = op_;
        result.Message = kInterrupted;
        if (callbacks_.Result)
            callbacks_.Result(result);
    }
    targets_.resize(turns_.size());
}
