#include "app/cli/worker_main.h"

#include "app/cli/conversation_runner.h"
#include "app/cli/stop_request.h"
#include "app/cli/worker_pool.h"
#include "app/cli/worker_record.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

void Write(const std::string& record) {
    std::fputs(record.c_str(), stdout);
    std::fflush(stdout);
}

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
    // Without a progress line to feed, Set's wait sleeps until its end.
    if (request.WorkerProgress)
        runner.OnProgress = [](int percent) { Write(ProgressRecord(percent)); };
    stop_request::OnStop([&] {
        runner.Abandon();
        TargetResult result;
        result.Message = kInterrupted;
        Write(ResultRecord(result));
    });
    TargetResult result = runner.Run(request.Command, target, request.Model);
    Write(ResultRecord(result));
    return result.Ok ? kExitOk : kExitFailed;
}
