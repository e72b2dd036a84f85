// The tool started by itself for one network printer (--worker): runs the
// conversation and writes progress and the result to its parent.
#pragma once

#include "cli/command_line.h"

int WorkerMain(const CliRequest& request);
