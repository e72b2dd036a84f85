#include "cli/fleet_tool.h"

#include "cli/command_help.h"
#include "cli/command_line.h"
#include "cli/fleet_run.h"
#include "cli/inventory.h"
#include "cli/listings.h"
#include "fleet/stop_request.h"
#include "cli/target_files.h"
#include "cli/worker_main.h"
#include "fleet/worker_process.h"
#include "app/port_list.h"
#include "didezir_version.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kVersion[] = "didezir-cli " DIDEZIR_VERSION "\n";

int UsageError(const std::string& reason) {
    std::fprintf(stderr, "didezir-cli: %s\nTry 'didezir-cli --help'.\n", reason.c_str());
    return kExitUsage;
}

} // namespace

int FleetToolMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CliRequest request;
    std::string error;
    if (!ParseCommandLine(args, PortList::DefaultPort(), &request, &error))
        return UsageError(error);
    if (request.Help) {
        const std::string help =
            request.Command == CliCommand::None ? GeneralHelp() : CommandHelp(request.Command);
        std::fputs(help.c_str(), stdout);
        return kExitOk;
    }
    if (request.Version) {
        std::fputs(kVersion, stdout);
        return kExitOk;
    }
    if (request.Worker)
        return WorkerMain(request);
    // Before anything else can take its name; no worker starts unless it
    // held (worker_process.h).
    HoldOwnProgram();
    // Before a list is read from standard input, so a Ctrl-C meanwhile ends
    // the run as it ends any other wait.
    if (!stop_request::Install())
        return kExitFailed;
    if (!request.TargetFiles.empty() && !ReadTargetFiles(PortList::DefaultPort(), &request, &error)) {
        if (!stop_request::Requested())
            return UsageError(error);
        std::fprintf(stderr, "didezir-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    // CSV rows carry their own CRLF.
    if (request.Csv)
        _setmode(_fileno(stdout), _O_BINARY);
    switch (request.Command) {
    case CliCommand::Ports:
        return ListPorts(request.Json);
    case CliCommand::Discover:
        return Discover(request);
    case CliCommand::Inventory:
        return Inventory(request);
    default:
        return RunFleet(request);
    }
}
