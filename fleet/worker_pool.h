// Runs the conversations with network printers in worker processes, up to N
// at once. The transports keep their locks and queues once per class, so one
// process can hold one conversation per port type at a time; a worker process
// gives each conversation a port library of its own, and serves its targets
// one after another. A worker is this same program started with --worker for
// its first target and --worker-serve for the rest.
//
// Set's wait holds no worker: a worker sends the new model and closes the
// port, the pool holds the printer's restart as a due time, and the
// read-back then goes to whichever worker is free, before any new target.
//
// Nobody may be watching a run, so every worker is supervised: it has a
// deadline, its result counts the moment its record arrives, and the workers
// belong to a job that ends them when this process ends, however it ends.
//
// Nothing here waits on a worker's cooperation past its target's deadline and
// a fixed grace: not its start (a process that freezes as it starts can hold
// the call that starts it for ever), not its records, not its end. A worker
// that does not end when told to is left to the job and named on standard
// error; the run goes on without it.
//
// Threads: the caller's (Start, Finish), the supervisor (hands out targets,
// ends overdue workers) and one per worker, which starts its process (on a
// thread of its own that may be left behind) and then reads it. The field
// comments below say who writes each shared field and what guards it;
// "lock_" means it is read and written only with lock_ held.
#pragma once

#include "fleet/commands.h"
#include "fleet/target.h"
#include "fleet/result_records.h"
#include "fleet/worker_process.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
  public:
    struct Callbacks {
        std::function<void(const TargetResult&)> Result;
        // How far Set's wait has come for a printer; left empty when nobody
        // shows it.
        std::function<void(const std::string& target, int percent)> Progress;
        // A line naming a worker left behind; standard error when empty.
        std::function<void(const std::string& line)> Warning;
    };
    // Starts a worker process for orders (suspended, its pipes open at this
    // end); false with the reason for its target. It may never return.
    using Starter =
        std::function<bool(const WorkerOrders& orders, WorkerProcess* worker, const char** why)>;

    // stopEvent: the run's stop request, inherited by every worker.
    // retries: how often a worker tries a target again whose open failed.
    // starter: StartWorker with the run's stop event and the pool's job when
    // empty.
    WorkerPool(CliCommand op, int model, int parallel, int retries, HANDLE stopEvent,
               Callbacks callbacks, Starter starter = nullptr);
    // Set writes even where a printer has the model; set before Start.
    bool Force = false;
    // Set writes nothing and says whether each printer would change.
    bool Check = false;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts working through the targets on a thread of its own.
    void Start(const std::vector<Target>& targets);
    // Signalled once every target has its result.
    HANDLE Done() const { return done_; }
    // After a stop request: waits a little for the workers to end on their
    // own, ends the rest, and returns when no worker is left but those left
    // to the job. Targets never started, and workers that had to be ended,
    // get "Interrupted.".
    void Finish();

  private:
    struct Worker;
    // One target's turn, from the moment a worker takes it to its result.
    // Aim and LimitMs are written by the supervisor before any other thread
    // sees the turn; Started and HandedAt by the supervisor under lock_ as it
    // hands the turn out, and read by the supervisor under lock_ or by the
    // worker's reader once the turn is its own.
    // A Set's turn comes back once: the pool holds it Waiting from its
    // "sent" record until the printer has restarted, then hands it out
    // again for the read-back.
    enum class Stage { First, Waiting, ReadBack };
    struct Turn {
        Target Aim;
        Stage Now = Stage::First; // lock_
        DWORD Started = 0; // tick count when handed out, read through the clock seam
        DWORD HandedAt = 0; // when first handed out, in real time, for a row's ms
        DWORD LimitMs = 0; // how long it may take
        DWORD SentAt = 0;  // lock_; tick count when the new model was out
        DWORD WaitMs = 0;  // lock_; the printer's restart, from SentAt
        int Tries = 1;     // lock_; opens the first half took
        int Shown = -1;    // supervisor; the wait's progress last shown
        bool Reported = false; // lock_; set by whichever thread reports first
        // Its worker runs with the tool's own rights; set under lock_ before
        // the worker can report.
        bool OwnRights = false;
    };
    // A worker process. It serves one target at a time and takes the next
    // from its standard input, so a run of many printers starts few.
    struct Worker {
        Worker();
        ~Worker();
        // Process and Output: written by the worker's thread under lock_
        // once its process has started, read by the supervisor under lock_,
        // closed by the caller's thread in Finish after the worker's thread
        // has been joined; the worker's thread uses them lock-free.
        HANDLE Process = nullptr;
        HANDLE Output = nullptr; // its records
        HANDLE Input = nullptr;  // lock_; its next targets; closed, it ends
        // Set when it must end (its turn overdue, the run finishing): its
        // thread stops waiting for its start and its records.
        HANDLE GiveUp = nullptr;
        std::string Aim;         // its first target, for the line naming it
        std::thread Thread;      // started by the supervisor, joined in Finish
        // lock_: the supervisor sets it, the reader clears it at the result.
        Turn* Current = nullptr; // the target it serves, null when idle
        bool Ending = false;     // lock_; ended by us: takes no more targets
        bool Ended = false;      // lock_; set by its reader: the process is gone
        bool OwnRights = false;  // lock_; set by the supervisor at its start
    };

    struct Launch;

    void Supervise();
    // Hands the turn to an idle worker or a new one. Called with the lock
    // held, returns with it held.
    void HandOut(Turn& turn);
    // Stamps the turn's start as it goes to a worker.
    static void StartTurn(Turn& turn);
    // A waiting turn whose printer has restarted, the longest due first.
    Turn* DueReadBack();
    // The turns that waited longer for a free worker than a read-back may.
    void FailLateReadBacks(std::unique_lock<std::mutex>& hold);
    void ShowWaits(std::unique_lock<std::mutex>& hold);
    // Set's first half is done: the turn waits, its worker is free.
    void HoldWait(Worker& worker, Turn& turn, const TargetResult& sent);
    void WaitForChange(std::unique_lock<std::mutex>& hold);
    void EndOverdueWorkers(std::unique_lock<std::mutex>& hold);
    // A worker's thread: starts its process, then reads its records.
    void Serve(Worker* worker);
    // Waits for the start until the worker is given up; false with the
    // reason when there is no process.
    bool StartProcess(Worker& worker, const char** why);
    // Marks the worker as ending and takes the turn it still had, if any,
    // so that the caller alone reports it.
    Turn* TakeLastTurn(Worker& worker);
    void Read(Worker* worker);
    // Waits for the worker's process to end after it was told to, and names
    // it when it does not.
    void AwaitEnd(Worker& worker, bool told);
    void Warn(const std::string& line);
    // One line of the worker's records, without its end.
    void TakeLine(Worker& worker, std::string line);
    // One read of the worker's records; false when there are no more.
    bool ReadRecords(Worker& worker, OVERLAPPED* io, char* buffer, DWORD size, DWORD* got);
    bool Abandoned() const;
    // The first result of a turn counts; later ones are dropped.
    void Report(Turn& turn, TargetResult result);
    // Hands on a result whose turn is already marked reported.
    void Deliver(Turn& turn, TargetResult result);
    // A turn that ends without the worker's result: its row still tells how
    // long the target took.
    static TargetResult Unanswered(const Turn& turn, const char* message);
    // Workers with nothing to do end at the end of their input.
    void CloseInputs();
    void EndAll();
    bool StopRequested() const;

    const CliCommand op_;
    const int model_;
    const int parallel_;
    const int retries_;
    const HANDLE stop_;
    Callbacks callbacks_;
    // Every worker is in it; closing its last handle ends them all.
    const HANDLE job_;
    Starter starter_;
    // Written by the caller's thread before the supervisor starts and after
    // it has been joined; the supervisor only reads it.
    std::vector<Target> targets_;
    // lock_; the supervisor adds to both. The caller's thread reads them in
    // Finish, and after the supervisor has been joined without the lock.
    std::vector<std::unique_ptr<Turn>> turns_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex lock_;
    std::condition_variable changed_; // notified under lock_ at every change
    int running_ = 0;        // lock_; the supervisor counts up, Deliver (any thread) down
    int waiting_ = 0;        // lock_; turns in Stage::Waiting
    bool finishing_ = false; // lock_; set by the caller's thread in Finish
    HANDLE done_;            // set by the supervisor
    // Set by the caller's thread when every worker has been ended: workers'
    // threads stop waiting for starts and bytes.
    HANDLE abandon_;
    std::thread supervisor_;
};

// What a worker is handed for a target: a host name's resolved address, so
// no worker resolves the name again; the row still shows the name.
std::string WorkerAim(const Target& target);

extern const char kInterrupted[];
extern const char kNoAnswerInTime[];

extern const char kInterruptedAfterSetting[];
extern const char kNotReadBackInTime[];

// How long one turn may take, from the moment a worker takes it (a target,
// or Set's read-back) to its result: the conversation's own limits and then
// some. A worker past it is ended.
extern const DWORD kTurnLimitMs;
// How long a read-back may wait for a free worker once it is due.
extern const DWORD kReadBackStartMs;
// How long one target may take as a whole: its turns and, for Set, the
// printer's restart between them.
DWORD TargetDeadlineMs(CliCommand op, const Target& target);

// How long a worker gets to end by itself once it was asked to stop or has
// reported, and then how long its process gets to end once it was told to;
// both on the clock seam.
extern const DWORD kWorkerStopGraceMs;
extern const DWORD kWorkerEndMs;
