/*
 * Registers makers that build a TKVCOM for serial ports and a TKVLPT for parallel ports, each
 * given the caller's handle.
 */
#include "serial/install.h"

#include "port/transport_makers.h"
#include "serial/kvcom.h"
#include "serial/kvlpt.h"

namespace {

TKVCCC* MakeSerial(int handle) {
    return new TKVCOM(handle);
}
TKVCCC* MakeParallel(int handle) {
    return new TKVLPT(handle);
}

} // namespace

void InstallSerialTransports() {
    SetTransportMaker(PORT_SERIAL, MakeSerial);
    SetTransportMaker(PORT_PARALLEL, MakeParallel);
}
