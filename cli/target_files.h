// The lists --targets names, read from files or standard input.
#pragma once

#include "cli/command_line.h"

#include <string>

// Reads every list of request->TargetFiles ("-" is standard input) and adds
// its targets; false with the reason when a list cannot be read or holds
// something that is no target.
bool ReadTargetFiles(const PORTCONFIG& base, CliRequest* request, std::string* error);
