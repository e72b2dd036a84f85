/*
 * Runs get, set or print-test over a mixed list of targets. Network targets have their host names
 * resolved and then go to a worker pool, while local ports are served one at a time in this
 * process by a ConversationRunner. Every row passes through one Output, which also writes failed
 * rows for targets never reported when a stop or the run limit cuts the run short. The stop
 * handler shares the pool, the runner and the port lock with the main flow through captured
 * references, so it can close an open port and release the lock mid-run.
 */
#include "cli/fleet_run.h"

#include "fleet/conversation_runner.h"
#include "fleet/host_names.h"
#include "cli/output.h"
#include "cli/run_limit.h"
#include "fleet/stop_request.h"
#include "fleet/worker_pool.h"
#include "net/ipv4_address.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

const char kLocalPortsBusy[] = "Another copy of the utility is running and holds the local ports.";

namespace {

// The window utility's single-instance mutex: whoever holds it owns the
// local ports and the services.
const char kInstanceMutex[] = "KV-X7310IVPrinterModelSetting Utility";

class LocalPorts {
  public:
    LocalPorts() {
        // Creating a named mutex also succeeds when another process already holds it, and
        // ERROR_ALREADY_EXISTS marks that case; the handle is then dropped so Ours() reports
        // false.
        mutex_ = CreateMutexA(nullptr, FALSE, kInstanceMutex);
        if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex_);
            mutex_ = nullptr;
        }
    }
    ~LocalPorts() {
        if (mutex_)
            CloseHandle(mutex_);
    }
    bool Ours() const { return mutex_ != nullptr; }

  private:
    // Null when the mutex could not be created or already existed; the lock is held only by
    // keeping the named handle open.
    HANDLE mutex_;
};

std::vector<std::string> Names(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const Target& t : targets)
        names.push_back(t.Name);
    return names;
}

// The network targets with their host names resolved. A name that does not
// resolve is that target's failure alone: its row goes out now and the
// others run.
std::vector<Target> WithAddresses(const std::vector<Target>& network, CliCommand op,
                                  Output& output) {
    // Only host names are looked up, and LookUpNames answers in the order of its input, which the
    // counter n below relies on.
    std::vector<std::string> names;
    for (const Target& t : network) {
        if (IsHostName(t))
            names.push_back(t.Name);
    }
    const DWORD started = GetTickCount();
    const std::vector<NameLookup> lookups = LookUpNames(names);
    std::vector<Target> resolved;
    size_t n = 0;
    for (const Target& t : network) {
        if (!IsHostName(t)) {
            resolved.push_back(t);
            continue;
        }
        // n steps through lookups in step with the host-name targets, because names was filled in
        // this same order.
        const NameLookup& lookup = lookups[n++];
        if (!lookup.Resolved) {
            TargetResult failed;
            failed.Target = t.Name;
            failed.Op = op;
            failed.Message = kNameDoesNotResolve;
            failed.Detail = lookup.Detail;
            // A failed name's time is counted from the start of the whole batch, since all the
            // names are looked up together.
            failed.Ms = GetTickCount() - started;
            output.Result(failed);
            continue;
        }
        Target aimed = t;
        // The resolved octets go into the port configuration, and their dotted text into Address
        // for the output rows.
        std::memcpy(aimed.Config.IpAddress, lookup.Address, 4);
        aimed.Address = Ipv4Address::FromOctets(lookup.Address).Dotted();
        resolved.push_back(aimed);
    }
    return resolved;
}

} // namespace

int RunFleet(const CliRequest& request) {
    std::vector<Target> local, network;
    for (const Target& target : request.Targets)
        (IsLocal(target) ? local : network).push_back(target);
    const bool progressLine = StandardErrorIsTerminal();
    Output output(FormatOf(request), ResultLines(request.Targets, request.Command), progressLine,
                  Names(request.Targets));
    WorkerPool::Callbacks callbacks;
    callbacks.Result = [&](const TargetResult& r) { output.Result(r); };
    // No progress line, no progress: the conversations sleep through Set's wait.
    if (progressLine)
        callbacks.Progress = [&](const std::string& t, int p) { output.Progress(t, p); };
    WorkerPool pool(request.Command, request.Model, request.Parallel, request.Retries,
                    stop_request::Event(), callbacks);
    pool.Force = request.Force;
    pool.Check = request.Check;
    std::unique_ptr<LocalPorts> ports;
    std::unique_ptr<ConversationRunner> runner;

    // A stop may arrive while a local target is mid-conversation. Its row is taken from
    // Interrupted before Abandon closes the port, then the lock is released, the pool is finished,
    // and every target still without a row fails as interrupted.
    stop_request::OnStop([&] {
        if (runner) {
            const TargetResult underway = runner->Interrupted();
            runner->Abandon(); // the open port closed, the services started again
            if (!underway.Target.empty())
                output.Result(underway);
        }
        ports.reset();
        pool.Finish();
        output.FailUnreported(Names(request.Targets), request.Command, kInterrupted);
    });

    // Names that do not resolve get their failed rows here, before the run limit is constructed;
    // only resolved targets reach the pool.
    const std::vector<Target> aimed = WithAddresses(network, request.Command, output);
    // The limit is sized from the resolved network targets, the parallelism and the local targets;
    // when it fires, its callback hands every target name to EndAtTheLimit.
    RunLimit limit(RunLimitMs(request.Command, aimed, request.Parallel, local),
                   [&] {
                       EndAtTheLimit(output, Names(request.Targets), request.Command,
                                     !local.empty());
                   });
    // The pool works on the network targets in its own workers while the loop below serves the
    // local ports, so both proceed at once.
    pool.Start(aimed);
    if (!local.empty()) {
        ports = std::make_unique<LocalPorts>();
        // If another process holds the mutex, every local target fails with kLocalPortsBusy while
        // the network run carries on.
        if (!ports->Ours()) {
            output.FailUnreported(Names(local), request.Command, kLocalPortsBusy);
        } else {
            runner = std::make_unique<ConversationRunner>(true);
            runner->Force = request.Force;
            runner->Check = request.Check;
            for (const Target& target : local) {
                if (stop_request::Requested())
                    stop_request::Sleep(0); // finishes the run and ends the process
                if (progressLine)
                    runner->OnProgress = [&](int p) { output.Progress(target.Name, p); };
                output.Result(runner->Run(request.Command, target, request.Model));
            }
            // The runner is destroyed before ports.reset(), so it does not outlive the lock.
            runner.reset();
        }
        ports.reset();
    }
    if (!network.empty())
        stop_request::WaitFor(pool.Done());
    pool.Finish();
    if (!output.AllOk())
        return kExitFailed;
    // Failure outranks would-change: kExitWouldChange is returned only when every row is ok and a
    // check run found something to change.
    return request.Check && output.AnyChanged() ? kExitWouldChange : kExitOk;
}
