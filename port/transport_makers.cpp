/*
 * Holds one maker per port type; a type outside the table is ignored when set, and reading it or
 * an unset type gives null.
 */
#include "port/transport_makers.h"

#include "port/portconfig.h"

namespace {
TransportMaker makers[kPortTypeCount];
}

void SetTransportMaker(int portType, TransportMaker maker) {
    if (portType >= 0 && portType < kPortTypeCount)
        makers[portType] = maker;
}

TransportMaker GetTransportMaker(int portType) {
    return portType >= 0 && portType < kPortTypeCount ? makers[portType] : nullptr;
}
