// Makes the USB transports known to PortCreate (types 2 and 4).
#pragma once

void InstallUsbTransports();
