// The discovery record builder and acceptance test against any datagram: a
// record is built only from bytes inside the datagram (positions past its
// end read as zero, whatever lies beyond), and only answers that pair and
// pass the acceptance rule are accepted.
#include "fuzz/fuzz_check.h"
#include "net/nic_record.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    if (size > 4096)
        return 0;
    const int length = static_cast<int>(size);
    // Exactly the datagram's bytes on the heap: a read past them is caught.
    std::vector<uint8_t> exact(in, in + size);
    const uint8_t* datagram = exact.empty() ? nullptr : exact.data();
    const ConfigRequest request = DiscoveryRequest();
    const bool pairs = datagram && PairsWithRequest(datagram, length, request.Bytes);
    if (!pairs)
        return 0;
    FUZZ_CHECK(length >= kConfigHeaderLength);
    FUZZ_CHECK(std::memcmp(datagram, "DRAXOp", 6) == 0);

    const ONENIC nic = NicRecordFrom(datagram, length, 0x0200E80Au);
    std::vector<uint8_t> padded(exact);
    padded.resize(size + 128, 0xA5);
    const ONENIC fromPadded = NicRecordFrom(padded.data(), length, 0x0200E80Au);
    FUZZ_CHECK(std::memcmp(&nic, &fromPadded, sizeof nic) == 0);

    FUZZ_CHECK(nic.Address == 0x0200E80Au);
    FUZZ_CHECK(nic.Status == (datagram[10] << 8 | datagram[11]));
    FUZZ_CHECK(nic.NameEnd == 0);
    if (nic.Status != kStatusExtended) {
        FUZZ_CHECK(nic.Extended == 0 && nic.ExtensionValue == 0);
    }
    if (NicAccepted(nic)) {
        FUZZ_CHECK(nic.Status == kStatusBasic || nic.Status == kStatusExtended);
        if (nic.Status == kStatusBasic) {
            FUZZ_CHECK(length >= kConfigHeaderLength + 2);
        } else {
            FUZZ_CHECK(length >= kConfigHeaderLength + deviceinfo::kExtensionMarker + 1);
        }
    }
    return 0;
}
