/*
 * Searches the network for printer interfaces, then runs Get on each distinct answering address
 * through the worker pool. It writes one inventory row per printer, joining the interface report
 * from the search to the Get result. The search runs to completion first, and a stop during it
 * ends the run before any printer is asked. The rows are matched to reports by address, so the map
 * built from the search is the lookup table that the row makers share across the pool's threads.
 */
#include "cli/inventory.h"

#include "fleet/code_pages.h"
#include "cli/console_style.h"
#include "cli/human_lines.h"
#include "cli/listings.h"
#include "cli/network_search.h"
#include "cli/output.h"
#include "cli/run_limit.h"
#include "fleet/stop_request.h"
#include "fleet/worker_pool.h"
#include "app/port_list.h"
#include "net/discovery.h"

#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Several interfaces answering from one address are one printer to talk to;
// the first answer describes it.
struct Found {
    std::map<std::string, NicReport> ByAddress;
    std::vector<Target> Targets;
    std::vector<std::string> Addresses;
};

Found Printers(const std::vector<ONENIC>& nics) {
    Found found;
    for (const ONENIC& nic : nics) {
        NicReport report = ReportOf(nic);
        // Only the first report for an address is kept, and later interfaces at the same address
        // add no target.
        if (!found.ByAddress.emplace(report.Address, report).second)
            continue;
        // The address serves as both the target's name and its Address, so TargetText shows it
        // once and the Get result's Target finds its map entry.
        Target target{report.Address, PortList::DefaultPort(), report.Address, std::string()};
        target.Config.PortType = PORT_ETHERNET;
        std::memcpy(target.Config.IpAddress, &nic.Address, 4); // network order: a.b.c.d
        found.Targets.push_back(target);
        found.Addresses.push_back(report.Address);
    }
    return found;
}

LineMaker InventoryLines(const Found& found) {
    // Read from the pool's threads: the map is no longer changed.
    auto nicOf = [&found](const TargetResult& r) {
        auto it = found.ByAddress.find(r.Target);
        // A result whose Target is not in the map gets an empty report instead of an error.
        return it == found.ByAddress.end() ? NicReport() : it->second;
    };
    const HumanStyle style = StandardOutputStyle();
    LineMaker maker;
    maker.Row = [nicOf](const TargetResult& r) { return InventoryFields(nicOf(r), r); };
    maker.Human = [nicOf, style](const TargetResult& r) {
        NicReport nic = nicOf(r);
        // Only the human line converts names from the PC's code page to UTF-8; the JSON and CSV
        // rows keep the bytes as received, as Bytes fields.
        nic.Name = AnsiToUtf8(nic.Name);
        TargetResult shown = r;
        shown.Name = AnsiToUtf8(r.Name);
        return InventoryHumanLine(nic, shown, style);
    };
    maker.HumanHeader = [style] { return InventoryHeader(style); };
    return maker;
}

} // namespace

int Inventory(const CliRequest& request) {
    const LineFormat format = FormatOf(request);
    // Ctrl-C or a closing console ends the search at once; nothing is asked
    // of a printer after that.
    std::vector<ONENIC> nics;
    DroppedAnswers dropped;
    // A negative result marks a failed search, but it is reported only after the printers that
    // were found have been asked, so partial results still print.
    int searched = SearchNetwork(request, &nics, &dropped);
    ReportDroppedAnswers(dropped);
    if (stop_request::Requested()) {
        std::fprintf(stderr, "didezir-cli: the network search was interrupted\n");
        return kExitFailed;
    }
    const Found found = Printers(nics);

    Output output(format, InventoryLines(found), false, found.Addresses);
    WorkerPool::Callbacks callbacks;
    callbacks.Result = [&](const TargetResult& r) { output.Result(r); };
    WorkerPool pool(CliCommand::Get, -1, request.Parallel, request.Retries, stop_request::Event(),
                    callbacks);
    stop_request::OnStop([&] {
        pool.Finish();
        output.FailUnreported(found.Addresses, CliCommand::Get, kInterrupted);
    });
    if (!found.Targets.empty()) {
        // The local list is empty, so the limit counts only the network Gets, and EndAtTheLimit is
        // told there are no local ports.
        RunLimit limit(RunLimitMs(CliCommand::Get, found.Targets, request.Parallel, {}), [&] {
            EndAtTheLimit(output, found.Addresses, CliCommand::Get, false);
        });
        pool.Start(found.Targets);
        stop_request::WaitFor(pool.Done());
        pool.Finish();
    }
    if (searched < 0) {
        std::fprintf(stderr, "didezir-cli: the network search failed (%d)\n", searched);
        return kExitFailed;
    }
    // The note goes to standard error and only for human output, so JSON or CSV output stays empty
    // when nothing answered.
    if (found.Targets.empty() && format == LineFormat::Human)
        std::fprintf(stderr, "didezir-cli: no printer answered\n");
    return output.AllOk() ? kExitOk : kExitFailed;
}
