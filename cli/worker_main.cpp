#include "cli/worker_main.h"

#include "fleet/conversation_runner.h"
#include "fleet/open_retries.h"
#include "fleet/stop_request.h"
#include "cli/targets.h"
#include "fleet/worker_pool.h"
#include "fleet/worker_talk.h"
#include "app/port_list.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void Write(const std::string& record) {
    std::fputs(record.c_str(), stdout);
    std::fflush(stdout);
}

const char kNotANetworkTarget[] = "A worker serves network printers only.";

} // namespace

int WorkerMain(const CliRequest& request) {
    const Target& target = request.Targets[0];
    if (IsLocal(target)) {
        std::fprintf(stderr, "didezir-cli: a worker serves network printers only\n");
        return kExitUsage;
    }
    // Unattended: a crash ends the worker, which its parent reports, rather
    // than waiting in a dialog nobody sees.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    HANDLE stop = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(request.WorkerStopEvent));
    if (!stop_request::Install(stop))
        return kExitFailed;
    // A worker only ever talks over the network: no service is touched.
    ConversationRunner runner(false);
    runner.Force = request.Force;
    runner.Check = request.Check;
    // Its parent holds Set's wait, with no worker tied up meanwhile.
    runner.DefersReadBack = true;
    // When the target under way began: an interrupted one still tells how
    // long it ran.
    DWORD turnStarted = GetTickCount();
    stop_request::OnStop([&] {
        TargetResult result = runner.Interrupted();
        runner.Abandon();
        result.Ms = static_cast<DWORD>(GetTickCount() - turnStarted);
        Write(ResultRecord(result));
    });
    // One target or read-back, and its record.
    auto serve = [&](const Target& aim, bool readBack) {
        turnStarted = GetTickCount();
        const TargetResult result =
            readBack ? runner.ReadBack(aim, request.Model)
                     : RunWithRetries(runner, request.Command, aim, request.Model, request.Retries);
        Write(result.ReadBackDue ? SentRecord(result) : ResultRecord(result));
        return result.Ok;
    };
    bool allOk = serve(target, request.WorkerReadBack);
    // A serving worker then takes its parent's next targets, a line each,
    // until its input ends: a process start costs more than a Get.
    std::string line;
    bool readBack = false;
    while (request.WorkerServe && !stop_request::Requested() &&
           ReadNextTarget(stdin, &line, &readBack)) {
        Target next;
        std::string error;
        if (!ParseTarget(line, PortList::DefaultPort(), &next, &error) || IsLocal(next)) {
            TargetResult refused;
            refused.Message = kNotANetworkTarget;
            Write(ResultRecord(refused));
            allOk = false;
            continue;
        }
        allOk = serve(next, readBack) && allOk;
    }
    return allOk ? kExitOk : kExitFailed;
}
