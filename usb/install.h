// Makes the USB transports known to PortCreate (types 2 and 4) and lets the
// USB notification window probe the maker's driver after a device removal.
#pragma once

void InstallUsbTransports();
