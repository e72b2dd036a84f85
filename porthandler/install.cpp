/*
 * Registers, under PORT_PORT_HANDLER, a maker that returns a new TKVPH for the handle given.
 */
#include "porthandler/install.h"

#include "port/transport_makers.h"
#include "porthandler/kvph.h"

namespace {

TKVCCC* MakePortHandlerTransport(int handle) {
    return new TKVPH(handle);
}

} // namespace

void InstallPortHandlerTransport() {
    SetTransportMaker(PORT_PORT_HANDLER, MakePortHandlerTransport);
}
