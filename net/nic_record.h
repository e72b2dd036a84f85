// Builds and judges the record of one discovery answer. Plain C++ with
// fixed-width types: it reads bytes from the network, so it is also built
// natively and fuzzed.
#pragma once

#include "net/config_protocol.h"
#include "net/discovery_records.h"

// The record of a paired answer, built only from the datagram's own bytes:
// positions past its end read as zero.
ONENIC NicRecordFrom(const BYTE* datagram, int length, uint32_t sender);

// Status 0x0000 with a name beginning "NQ", or status 0xE000 with bit 0x04
// in the interface-kind marker.
bool NicAccepted(const ONENIC& nic);

enum class NicVerdict {
    NotAnAnswer, // does not pair with the request
    Dropped,     // pairs, but the acceptance rule leaves it out
    Accepted,
};

// The one rule every discovery applies to a datagram: it comes from the
// protocol's own port (senderPort, host byte order), pairs with the
// request, and its record is accepted. Any program can send from another
// port; a printer's interface answers only from that one. *nic gets the
// record of every answer, dropped or accepted.
NicVerdict JudgeNicAnswer(const BYTE* datagram, int length, const BYTE* request, uint32_t sender,
                          uint16_t senderPort, ONENIC* nic);

// True only for an accepted answer; the record goes to *nic only then.
bool AcceptedNicAnswer(const BYTE* datagram, int length, const BYTE* request, uint32_t sender,
                       uint16_t senderPort, ONENIC* nic);
