// What a shop has: the network search, then a Get of every printer found,
// one line each with what its interface reported and what it answered.
#pragma once

#include "cli/command_line.h"

// Exit status 0 when every Get succeeded (or nothing answered), 1 when one
// failed or the search itself failed.
int Inventory(const CliRequest& request);
