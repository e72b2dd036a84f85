// The tool started by itself as a worker (--worker): serves network
// printers one after another, the first named on its command line and the
// rest as its parent writes them on standard input, and writes progress and
// each result to its parent.
#pragma once

#include "cli/command_line.h"

int WorkerMain(const CliRequest& request);
