// get, set and print-test over every target: the network printers in worker
// processes, up to --parallel at once, and meanwhile the local ports one at
// a time in this process, with the services stopped as the window stops them.
#pragma once

#include "cli/command_line.h"

int RunFleet(const CliRequest& request);

// Held while this process works on local ports, so the window utility
// cannot start meanwhile; a run finds it taken while the window runs.
extern const char kLocalPortsBusy[];
