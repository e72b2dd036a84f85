#include "cli/network_search.h"

#include "cli/stop_request.h"
#include "net/discovery.h"
#include "net/range_sweep.h"

int SearchNetwork(const CliRequest& request, std::vector<ONENIC>* found) {
    StartupNetwork();
    if (request.Ranges.empty()) {
        int searched = SearchNics(request.Address, request.Seconds, stop_request::Requested);
        *found = NicList;
        return searched;
    }
    SweepRequest sweep;
    sweep.Ranges = request.Ranges;
    sweep.Rate = request.Rate;
    sweep.QuietSeconds = request.Seconds;
    sweep.Stopped = stop_request::Requested;
    return SweepRanges(sweep, found);
}
