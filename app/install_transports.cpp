#include "app/install_transports.h"

// Each transport library is linked in when it is part of the build; the build
// says which through these definitions.
#ifdef DIDEZIR_HAVE_NET
#include "net/kvnet.h"
#endif
#ifdef DIDEZIR_HAVE_SERIAL
#include "serial/install.h"
#endif
#ifdef DIDEZIR_HAVE_USB
#include "usb/install.h"
#endif
#ifdef DIDEZIR_HAVE_PORTHANDLER
#include "porthandler/install.h"
#endif

void InstallTransports() {
#ifdef DIDEZIR_HAVE_SERIAL
    InstallSerialTransports();
#endif
#ifdef DIDEZIR_HAVE_USB
    InstallUsbTransports();
#endif
#ifdef DIDEZIR_HAVE_NET
    InstallEthernetTransport();
#endif
#ifdef DIDEZIR_HAVE_PORTHANDLER
    InstallPortHandlerTransport();
#endif
}
