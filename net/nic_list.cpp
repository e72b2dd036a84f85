/*
 * Add appends a record only while there is room and only when its address and MAC pair is new.
 */
#include "net/nic_list.h"

namespace {

uint64_t MacKey(const ONENIC& nic) {
    uint64_t key = 0;
    for (uint8_t byte : nic.MacAddress)
        key = key << 8 | byte;
    return key;
}

} // namespace

bool NicListing::Add(const ONENIC& nic) {
    // The size test comes first, so a record refused for lack of room is not remembered as listed.
    if (list_->size() >= limit_ || !listed_.insert({nic.Address, MacKey(nic)}).second)
        return false;
    list_->push_back(nic);
    return true;
}
