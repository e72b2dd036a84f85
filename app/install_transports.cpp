#include "app/install_transports.h"

#include "net/kvnet.h"
#include "porthandler/install.h"
#include "serial/install.h"
#include "usb/install.h"

void InstallTransports() {
    InstallSerialTransports();
    InstallUsbTransports();
    InstallEthernetTransport();
    InstallPortHandlerTransport();
}
