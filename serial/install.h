// Makes PortCreate build the serial transport for port type 0 and the
// parallel transport for port type 1.
#pragma once

void InstallSerialTransports();
