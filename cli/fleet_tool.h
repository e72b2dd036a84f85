// The fleet tool as a whole: parses the command line, then lists ports,
// searches the network, or runs one conversation on every target. Returns
// the exit status: 0 all succeeded, 1 at least one failed, 2 usage error.
#pragma once

int FleetToolMain(int argc, char** argv);
