// The transport folders linked into the program: the makers through which
// PortCreate builds their transports, and the policies of their port types.
#pragma once

void InstallTransports();

// Once per process, whatever the makers are (a test's stand-ins keep the
// real policies); later calls change nothing.
void RegisterPortPolicies();
