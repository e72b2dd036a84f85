// Discovery beyond the local segment: the discovery request sent to every
// host address of some ranges, paced, from one socket, and the answers
// collected by the rules of the broadcast search.
#pragma once

#include "net/address_ranges.h"
#include "net/discovery_records.h"
#include "net/dropped_answers.h"

#include <cstdint>
#include <functional>
#include <vector>

// A sweep asks at most this many addresses; a /16 is the largest range.
constexpr uint64_t kSweepAddressLimit = 65536;
// Datagrams a second: a /24 in a quarter of a second, a /16 in about 66 s.
constexpr int kDefaultSweepRate = 1000;
constexpr int kMaxSweepRate = 100000;

struct SweepRequest {
    std::vector<AddressRange> Ranges;
    int Rate = kDefaultSweepRate;
    int QuietSeconds = 3; // collecting goes on this long after the last send; 0 means 5
    // Asked several times a second; once it says true the sweep ends with
    // what it has found.
    std::function<bool()> Stopped;
    // When given: emptied, then counts the answers from host addresses of
    // the ranges that the acceptance rule left out, each address once (an
    // address can claim any number of MAC addresses).
    DroppedAnswers* Dropped = nullptr;
};

// Each answering interface once (by its address and MAC address), in the
// order the answers came, and only from host addresses of the ranges.
// Returns the number found, or kNicSocketFailed, kNicSendFailed (not one
// request went out) or kNicReceiveFailed; what was found before a failure
// stays in *found.
int SweepRanges(const SweepRequest& request, std::vector<ONENIC>* found);
