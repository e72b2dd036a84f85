// The search that discover and inventory start with: the broadcast of the
// window's search (or its one request to --address), or with --range a
// sweep of every host address of the ranges.
#pragma once

#include "cli/command_line.h"
#include "net/discovery_records.h"

#include <vector>

// The interfaces that answered, each once per address and MAC address when
// swept; the count, or a negative code of the search with what it had found
// in *found. Ctrl-C ends it early with what it found.
int SearchNetwork(const CliRequest& request, std::vector<ONENIC>* found);
