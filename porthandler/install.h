// Makes the port-handler transport (type 5) known to PortCreate.
#pragma once

void InstallPortHandlerTransport();
