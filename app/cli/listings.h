// The two commands that list rather than talk to printers: the ports of
// this machine, and the printers a network search finds.
#pragma once

// COMn, LPTn and USB-nnn as the Add Port dialog lists them.
int ListPorts(bool json);
// The Add Port dialog's search: one broadcast, answers until quietSeconds
// without one, 30 s at most. Exit status 1 when the search itself failed or
// was stopped (after what it found so far).
int Discover(int quietSeconds, bool json);
