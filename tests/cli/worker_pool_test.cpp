// How the pool ends, on the fake clock: every wait for a worker has its
// bound, so a worker that never starts, never answers or never ends costs
// its own target and no more, and the run still ends. The workers here are
// threads of the test behind real pipes and events; time moves only when a
// test moves it.
#include "cli/run_limit.h"
#include "cli/targets.h"
#include "fleet/worker_pool.h"
#include "fleet/worker_process.h"
#include "app/port_list.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Long enough for any thread here to get its turn, however loaded the
// machine; only a failing test waits that long.
constexpr DWORD kPatienceMs = 20000;

const char kLate[] = "The printer did not answer in time.";
const char kAnswered[] = "answered";
constexpr DWORD kFirstHalfMs = 7000;

// What a fake worker does with its targets.
enum class Acts {
    Answers,           // each target at once; ends when its input ends
    AnswersThenFreezes, // its first target, then nothing more, and never ends
    Freezes,           // nothing at all, and never ends
    HangsInItsStart,   // its start returns only once the test lets it, then it answers
    // Set: sends each target's new model at once; reads each back at once.
    Sets,
    // As Sets, but each first half takes kFirstHalfMs on the clock.
    SetsSlowly,
    // Set: sends each target's new model at once; freezes at its first read-back.
    SetsThenFreezesAtReadBack,
};

// What a fake worker did for Set, and when on the fake clock.
struct SetStep {
    std::string Target;
    bool ReadBack; // else the new model went out
    DWORD At;
};

// Waits in real time until done says so; false when it never does.
bool Eventually(const std::function<bool()>& done, DWORD ms = kPatienceMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(10);
    }
    return true;
}

// Moves the fake clock on by stepMs every few real milliseconds until done:
// a thread of the pool measuring a bound may begin its wait at any moment.
bool EventuallyOnTheClock(testing_support::FakeClock& clock, const std::function<bool()>& done,
                          long long stepMs = 1000) {
    return Eventually([&] {
        if (done())
            return true;
        clock.Advance(stepMs);
        return false;
    });
}

class FakeWorkers {
  public:
    explicit FakeWorkers(std::map<std::string, Acts> acts)
        : acts_(std::move(acts)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    ~FakeWorkers() {
        SetEvent(release_);
        EXPECT_TRUE(Eventually([&] { return starting_ == 0; })) << "a start never came back";
        for (auto& t : threads_)
            t.join();
        for (Fake& f : fakes_) {
            CloseHandle(f.Records);
            CloseHandle(f.Targets);
            CloseHandle(f.Ended);
        }
        CloseHandle(release_);
    }

    WorkerPool::Starter Starter() {
        return [this](const WorkerOrders& orders, WorkerProcess* worker, const char**) {
            Acts acts = acts_.at(orders.First);
            if (acts == Acts::HangsInItsStart) {
                ++starting_;
                WaitForSingleObject(release_, INFINITE);
                acts = Acts::Answers;
            }
            const bool started = Start(orders, acts, worker);
            if (acts_.at(orders.First) == Acts::HangsInItsStart)
                --starting_;
            return started;
        };
    }

    // Lets every start that hangs return.
    void Release() { SetEvent(release_); }

    std::vector<SetStep> SetEvents() {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }

    // True once the worker started for first has ended by itself.
    bool Ended(const std::string& first) {
        std::lock_guard<std::mutex> hold(lock_);
        for (Fake& f : fakes_) {
            if (f.First == first && WaitForSingleObject(f.Ended, 0) == WAIT_OBJECT_0)
                return true;
        }
        return false;
    }

  private:
    struct Fake {
        std::string First;
        HANDLE Records = nullptr; // its end of its output
        HANDLE Targets = nullptr; // its end of its input
        HANDLE Ended = nullptr;   // its "process": set when it ends
    };

    static void Write(HANDLE records, const std::string& line) {
        DWORD put = 0;
        WriteFile(records, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
    }

    static void Answer(HANDLE records) {
        TargetResult result;
        result.Ok = true;
        result.Message = kAnswered;
        result.Tries = 1;
        Write(records, ResultRecord(result));
    }

    // One target or read-back; false when the worker froze at it.
    bool Take(HANDLE records, Acts acts, const std::string& target, bool readBack) {
        if (acts != Acts::Sets && acts != Acts::SetsSlowly &&
            acts != Acts::SetsThenFreezesAtReadBack) {
            Answer(records);
            return true;
        }
        const DWORD taken = seam::TickCount();
        while (acts == Acts::SetsSlowly && !readBack &&
               seam::TicksSince(taken) < kFirstHalfMs)
            Sleep(2);
        {
            std::lock_guard<std::mutex> hold(lock_);
            events_.push_back({target, readBack, seam::TickCount()});
        }
        if (!readBack) {
            TargetResult sent;
            sent.Ms = 5;
            Write(records, SentRecord(sent));
            return true;
        }
        if (acts == Acts::SetsThenFreezesAtReadBack)
            return false;
        Answer(records);
        return true;
    }

    // Takes every target its input brings, and ends with its input.
    void Serve(HANDLE records, HANDLE targets, HANDLE ended, Acts acts) {
        char c;
        DWORD got = 0;
        std::string line;
        while (ReadFile(targets, &c, 1, &got, nullptr) && got == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            const bool readBack = line.compare(0, 9, "readback ") == 0;
            if (!Take(records, acts, readBack ? line.substr(9) : line, readBack))
                return;
            line.clear();
        }
        SetEvent(ended);
    }

    bool Start(const WorkerOrders& orders, Acts acts, WorkerProcess* worker) {
        Fake f;
        f.First = orders.First;
        HANDLE inWrite = nullptr, ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!CreateOutputPipe(WorkerPipeName, &worker->Output, &f.Records) ||
            !CreatePipe(&f.Targets, &inWrite, nullptr, 0) || !ended)
            return false;
        DuplicateHandle(GetCurrentProcess(), ended, GetCurrentProcess(), &worker->Process, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        worker->Input = inWrite;
        f.Ended = ended;
        const bool serves = acts != Acts::Freezes && acts != Acts::AnswersThenFreezes &&
                            Take(f.Records, acts, orders.First, orders.ReadBack);
        if (acts == Acts::AnswersThenFreezes)
            Answer(f.Records);
        std::lock_guard<std::mutex> hold(lock_);
        if (serves)
            threads_.emplace_back(&FakeWorkers::Serve, this, f.Records, f.Targets, f.Ended, acts);
        fakes_.push_back(f);
        return true;
    }

    const std::map<std::string, Acts> acts_;
    HANDLE release_;
    std::atomic<int> starting_{0};
    std::mutex lock_;
    std::vector<Fake> fakes_;
    std::vector<SetStep> events_;
    std::vector<std::thread> threads_;
};

// What the pool reported, from any thread.
struct Seen {
    std::mutex Lock;
    std::map<std::string, std::string> Rows; // message by target
    std::map<std::string, bool> Changed;     // by target
    std::vector<std::string> Warnings;

    WorkerPool::Callbacks Callbacks() {
        WorkerPool::Callbacks c;
        c.Result = [this](const TargetResult& r) {
            std::lock_guard<std::mutex> hold(Lock);
            Rows[r.Target] = r.Message;
            Changed[r.Target] = r.Changed;
        };
        c.Warning = [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(Lock);
            Warnings.push_back(line);
        };
        return c;
    }
    std::string Row(const std::string& target) {
        std::lock_guard<std::mutex> hold(Lock);
        auto it = Rows.find(target);
        return it == Rows.end() ? "(none)" : it->second;
    }
    bool WasChanged(const std::string& target) {
        std::lock_guard<std::mutex> hold(Lock);
        return Changed[target];
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(Lock);
        return Rows.size();
    }
    // The warnings that name target and say what.
    bool Warned(const std::string& target, const std::string& what) {
        std::lock_guard<std::mutex> hold(Lock);
        for (const std::string& line : Warnings) {
            if (line.find(" " + target + " ") != std::string::npos &&
                line.find(what) != std::string::npos)
                return true;
        }
        return false;
    }
};

std::vector<Target> Targets(const std::vector<std::string>& names) {
    std::vector<Target> targets;
    for (const std::string& name : names) {
        Target t;
        std::string error;
        EXPECT_TRUE(ParseTarget(name, PortList::DefaultPort(), &t, &error)) << error;
        targets.push_back(t);
    }
    return targets;
}

bool IsSet(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Finish on a thread of its own, so a test sees whether it returns.
class Finishing {
  public:
    explicit Finishing(WorkerPool& pool)
        : done_(std::make_shared<std::atomic<bool>>(false)), thread_([&pool, done = done_] {
              pool.Finish();
              *done = true;
          }) {}
    ~Finishing() {
        if (*done_)
            thread_.join();
        else
            thread_.detach(); // the test has failed already
    }
    bool Done() const { return *done_; }

  private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};

const std::vector<std::string> kThree = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};

TEST(WorkerPoolEnds, AStartThatNeverReturnsCostsOnlyItsTargetAtItsDeadline) {
    struct Case {
        int parallel;
        bool othersBeforeTheDeadline; // else they wait for its turn to end
    };
    for (const Case c : {Case{3, true}, Case{1, false}}) {
        SCOPED_TRACE("parallel " + std::to_string(c.parallel));
        testing_support::FakeClock clock;
        FakeWorkers workers({{kThree[0], Acts::HangsInItsStart},
                             {kThree[1], Acts::Answers},
                             {kThree[2], Acts::Answers}});
        Seen seen;
        HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        {
            WorkerPool pool(CliCommand::Get, -1, c.parallel, 0, stop, seen.Callbacks(),
                            workers.Starter());
            pool.Start(Targets(kThree));
            if (c.othersBeforeTheDeadline) {
                EXPECT_TRUE(Eventually([&] { return seen.Count() == 2; })) << "the others' rows";
                EXPECT_EQ("(none)", seen.Row(kThree[0]));
            }
            EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return IsSet(pool.Done()); }))
                << "the run was not done";
            EXPECT_EQ(kLate, seen.Row(kThree[0]));
            EXPECT_EQ(kAnswered, seen.Row(kThree[1]));
            EXPECT_EQ(kAnswered, seen.Row(kThree[2]));
            Finishing finishing(pool);
            EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return finishing.Done(); }))
                << "Finish waited for the start";
            EXPECT_TRUE(seen.Warned(kThree[0], "still being started"));
            // The start comes back after all: what it started is ended.
            workers.Release();
            EXPECT_TRUE(Eventually([&] { return workers.Ended(kThree[0]); }))
                << "the worker that started late was left running";
        }
        CloseHandle(stop);
    }
}

TEST(WorkerPoolEnds, AWorkerThatDoesNotEndWhenToldIsNamedAndTheRunGoesOn) {
    testing_support::FakeClock clock;
    FakeWorkers workers({{kThree[0], Acts::Freezes}, {kThree[1], Acts::Answers}});
    Seen seen;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        WorkerPool pool(CliCommand::Get, -1, 2, 0, stop, seen.Callbacks(), workers.Starter());
        pool.Start(Targets({kThree[0], kThree[1]}));
        EXPECT_TRUE(Eventually([&] { return seen.Count() == 1; }));
        // Its deadline, then the time it gets to end once told to.
        EXPECT_TRUE(EventuallyOnTheClock(
            clock, [&] { return seen.Warned(kThree[0], "did not end when told to"); }))
            << "the frozen worker was never named";
        EXPECT_EQ(kLate, seen.Row(kThree[0]));
        EXPECT_TRUE(IsSet(pool.Done()));
        Finishing finishing(pool);
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return finishing.Done(); }));
    }
    CloseHandle(stop);
}

TEST(WorkerPoolEnds, FinishGivesAWorkerThatLingersTheGraceAndNoMore) {
    testing_support::FakeClock clock;
    FakeWorkers workers({{kThree[0], Acts::AnswersThenFreezes}});
    Seen seen;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        WorkerPool pool(CliCommand::Get, -1, 1, 0, stop, seen.Callbacks(), workers.Starter());
        pool.Start(Targets({kThree[0]}));
        ASSERT_TRUE(Eventually([&] { return IsSet(pool.Done()); }));
        EXPECT_EQ(kAnswered, seen.Row(kThree[0]));
        Finishing finishing(pool);
        Sleep(300);
        EXPECT_FALSE(finishing.Done()) << "the worker got no time to end by itself";
        clock.Advance(kWorkerStopGraceMs - 1);
        Sleep(300);
        EXPECT_FALSE(finishing.Done()) << "the worker got less than its grace";
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return finishing.Done(); }, 100))
            << "Finish waited past the grace";
        EXPECT_TRUE(seen.Warned(kThree[0], "did not end when told to"));
    }
    CloseHandle(stop);
}

// Set's wait is the pool's, not a worker's: one worker sends the new model
// to every printer in turn and then reads each back once its printer has
// had the whole wait since its close.
TEST(FleetSetWait, EachReadBackComesAfterItsOwnWaitAndNoWorkerSitsItOut) {
    const std::vector<std::string> targets = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
    testing_support::FakeClock clock;
    // Each first half takes a while, so each printer has its own due time.
    FakeWorkers workers({{targets[0], Acts::SetsSlowly}});
    Seen seen;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        WorkerPool pool(CliCommand::Set, 1, 1, 0, stop, seen.Callbacks(), workers.Starter());
        pool.Start(Targets(targets));
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return IsSet(pool.Done()); }, 250));
        std::map<std::string, DWORD> sentAt;
        std::vector<std::string> readBacks;
        for (const SetStep& step : workers.SetEvents()) {
            if (!step.ReadBack) {
                EXPECT_TRUE(readBacks.empty()) << "a read-back came before every model was out";
                sentAt[step.Target] = step.At;
                continue;
            }
            readBacks.push_back(step.Target);
            SCOPED_TRACE(step.Target);
            const DWORD waited = step.At - sentAt.at(step.Target);
            EXPECT_GE(waited, 75000u) << "read back before the printer's restart";
        }
        EXPECT_EQ(targets, readBacks) << "in the order they came due";
        for (const std::string& t : targets) {
            EXPECT_EQ(kAnswered, seen.Row(t)) << t;
            EXPECT_TRUE(seen.WasChanged(t)) << t;
        }
        Finishing finishing(pool);
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return finishing.Done(); }));
    }
    CloseHandle(stop);
}

// A read-back that finds no free worker within its limit after it is due
// fails its own row; the printer has the new setting all the same.
TEST(FleetSetWait, AReadBackThatCannotStartInTimeFailsItsRow) {
    testing_support::FakeClock clock;
    FakeWorkers workers({{kThree[0], Acts::SetsThenFreezesAtReadBack},
                         {kThree[1], Acts::Sets},
                         {kThree[2], Acts::Sets}});
    Seen seen;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        WorkerPool pool(CliCommand::Set, 1, 1, 0, stop, seen.Callbacks(), workers.Starter());
        pool.Start(Targets(kThree));
        ASSERT_TRUE(Eventually([&] { return workers.SetEvents().size() == 3; }));
        // The first read-back holds the one worker until its turn's limit.
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return IsSet(pool.Done()); }));
        EXPECT_EQ(kLate, seen.Row(kThree[0]));
        EXPECT_EQ(kNotReadBackInTime, seen.Row(kThree[1]));
        EXPECT_EQ(kNotReadBackInTime, seen.Row(kThree[2]));
        for (const std::string& t : kThree)
            EXPECT_TRUE(seen.WasChanged(t)) << t;
        Finishing finishing(pool);
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return finishing.Done(); }));
    }
    CloseHandle(stop);
}

// Ctrl-C while printers restart: those written say so.
TEST(FleetSetWait, AStopDuringTheWaitSaysWhichPrintersHaveTheNewSetting) {
    testing_support::FakeClock clock;
    FakeWorkers workers({{kThree[0], Acts::Sets}});
    Seen seen;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        WorkerPool pool(CliCommand::Set, 1, 1, 0, stop, seen.Callbacks(), workers.Starter());
        pool.Start(Targets({kThree[0], kThree[1]}));
        ASSERT_TRUE(Eventually([&] { return workers.SetEvents().size() == 2; }));
        clock.Advance(30000);
        SetEvent(stop);
        Finishing finishing(pool);
        EXPECT_TRUE(EventuallyOnTheClock(clock, [&] { return finishing.Done(); }));
        for (const std::string& t : {kThree[0], kThree[1]}) {
            EXPECT_EQ(kInterruptedAfterSetting, seen.Row(t)) << t;
            EXPECT_TRUE(seen.WasChanged(t)) << t;
        }
        EXPECT_EQ(2u, workers.SetEvents().size()) << "a read-back after the stop";
    }
    CloseHandle(stop);
}

TEST(RunLimitEnds, ItEndsTheRunOnceItsTimeHasPassedOnTheClock) {
    testing_support::FakeClock clock;
    HANDLE expired = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        RunLimit limit(600000, [&] { SetEvent(expired); });
        clock.Advance(599999);
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(expired, 500))
            << "before its time";
        clock.Advance(1);
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(expired, kPatienceMs))
            << "never at its time";
    }
    CloseHandle(expired);
}

} // namespace
