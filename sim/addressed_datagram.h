// Receiving a datagram together with the address it was sent to. Under Wine
// a UDP socket bound to an interface's address is bound to the wildcard
// address of that interface, so the printers of one process that share a
// port all share one receiver: the destination tells whose datagram it is.
#pragma once

#include "sim/sockets.h"

#include <cstdint>

namespace sim {

// Asks the system to report each datagram's destination; false where it
// cannot.
bool ReportDestinations(SOCKET s);

// recvfrom, and *destination (network order) where the system reports it,
// else 0.
int ReceiveAddressed(SOCKET s, char* buffer, int size, sockaddr_in* from, uint32_t* destination);

} // namespace sim
