// The socket side of discovery, shared by the broadcast search and the
// sweep of address ranges: one UDP socket, waits that a stop request cuts
// short, and the reading of one answer.
#pragma once

#include "net/discovery_records.h"
#include "net/nic_record.h"

#include <winsock2.h>

#include <functional>

namespace discovery_socket {

// A UDP socket allowed to broadcast, with room for a burst of answers;
// INVALID_SOCKET when it or the broadcast switch cannot be had.
SOCKET Open();

constexpr int kStopped = -2;

// Waits until the socket is readable, at most limitMs: 1 readable, 0 time
// out, SOCKET_ERROR on failure, kStopped when stopped said so.
int WaitReadable(SOCKET s, unsigned long limitMs, const std::function<bool()>& stopped);

enum TakeResult { kTaken, kNoneWaiting, kReceiveFailed };

// Reads one datagram of a non-blocking socket into buffer (zeroed first, so
// positions past a short answer read as zero). *verdict tells whether it is
// an answer to the request, and whether discovery accepts it; for an answer
// *nic is its record.
TakeResult TakeAnswer(SOCKET s, const BYTE* request, BYTE* buffer, int size, ONENIC* nic,
                      NicVerdict* verdict);

} // namespace discovery_socket
