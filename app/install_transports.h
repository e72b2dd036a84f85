// Installs the makers of every transport linked into the program, so that
// PortCreate can build them.
#pragma once

void InstallTransports();
