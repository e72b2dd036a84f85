// The two commands that list rather than talk to printers: the ports of
// this machine, and the printers a network search finds.
#pragma once

#include "cli/output.h"
#include "cli/row_layout.h"
#include "net/discovery_records.h"

// COMn, LPTn and USB-nnn as the Add Port dialog lists them.
int ListPorts(bool json);
// The Add Port dialog's search (one broadcast, answers until --seconds
// without one, 30 s at most), or the sweep of --range. Exit status 1 when
// the search itself failed or was stopped (after what it found so far).
int Discover(const CliRequest& request);

// A search's record as the tool reports it, and its line.
NicReport ReportOf(const ONENIC& nic);
std::string NicLine(LineFormat format, const NicReport& nic, const HumanStyle& style);
