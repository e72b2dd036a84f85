#include "app/install_transports.h"

#include "net/kvnet.h"
#include "net/policy.h"
#include "porthandler/install.h"
#include "porthandler/policy.h"
#include "serial/install.h"
#include "serial/policy.h"
#include "usb/install.h"
#include "usb/policy.h"

namespace {

struct TransportFolder {
    void (*InstallMakers)();
    void (*RegisterPolicies)();
};

const TransportFolder kTransportFolders[] = {
    {InstallSerialTransports, RegisterSerialPolicies},
    {InstallUsbTransports, RegisterUsbPolicies},
    {InstallEthernetTransport, RegisterEthernetPolicy},
    {InstallPortHandlerTransport, RegisterPortHandlerPolicy},
};

} // namespace

void InstallTransports() {
    for (const TransportFolder& folder : kTransportFolders)
        folder.InstallMakers();
}

void RegisterPortPolicies() {
    // The fleet tool asks for Set's wait from its pool's thread while its
    // main thread may be starting the ports: the policies are written once,
    // under the guard of this initialisation.
    static const bool registered = [] {
        for (const TransportFolder& folder : kTransportFolders)
            folder.RegisterPolicies();
        return true;
    }();
    (void)registered;
}
