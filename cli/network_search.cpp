/*
 * Starts the network search for discover and inventory, then writes the answers it dropped as one
 * line on standard error.
 */
#include "cli/network_search.h"

#include "fleet/stop_request.h"
#include "net/discovery.h"
#include "net/ipv4_address.h"
#include "net/range_sweep.h"

#include <winsock2.h>

#include <cstdio>

// Without ranges, SearchNics fills the shared NicList, which is then copied into *found. With
// ranges, the sweep writes into *found itself, and --seconds becomes its quiet time. Both searches
// poll stop_request::Requested, so Ctrl-C ends either one.
int SearchNetwork(const CliRequest& request, std::vector<ONENIC>* found, DroppedAnswers* dropped) {
    StartupNetwork();
    if (request.Ranges.empty()) {
        int searched =
            SearchNics(request.Address, request.Seconds, stop_request::Requested, dropped);
        *found = NicList;
        return searched;
    }
    SweepRequest sweep;
    sweep.Ranges = request.Ranges;
    sweep.Rate = request.Rate;
    sweep.QuietSeconds = request.Seconds;
    sweep.Stopped = stop_request::Requested;
    sweep.Dropped = dropped;
    return SweepRanges(sweep, found);
}

// Count and the listed addresses can differ. With Count 3, two addresses and MoreAddresses set,
// the line reads "3 answers left out …: a, b, and more".
std::string DroppedAnswersLine(const DroppedAnswers& dropped) {
    if (dropped.Count == 0)
        return std::string();
    std::string line = "didezir-cli: " + std::to_string(dropped.Count) +
                       (dropped.Count == 1 ? " answer" : " answers") +
                       " left out (not a printer's interface): ";
    for (size_t i = 0; i < dropped.Addresses.size(); ++i) {
        line += (i > 0 ? ", " : "") + Ipv4Address::FromNetworkOrder(dropped.Addresses[i]).Dotted();
    }
    if (dropped.MoreAddresses)
        line += ", and more";
    return line;
}

void ReportDroppedAnswers(const DroppedAnswers& dropped) {
    const std::string line = DroppedAnswersLine(dropped);
    if (!line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}
