// The address reader against any text, as a command line, a worker's
// arguments or a hosts file may hold it: the strict rule takes only the
// one text form of an address, the lenient rule takes whatever the strict
// one takes and reads it the same, and what either takes is written back
// in a form the strict rule reads as the same address. Address ranges are
// read by the same reader and always hold their hosts in order.
#include "fuzz/fuzz_check.h"
#include "net/address_ranges.h"
#include "net/ipv4_address.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    if (size > 256)
        return 0;
    const std::string text(reinterpret_cast<const char*>(in), size);

    Ipv4Address strict, lenient;
    const AddressRefusal strictly = ParseIpv4(text, LeadingZeros::Refused, &strict);
    const AddressRefusal leniently = ParseIpv4(text, LeadingZeros::Decimal, &lenient);
    if (strictly == AddressRefusal::None) {
        FUZZ_CHECK(strict.Dotted() == text);
        FUZZ_CHECK(leniently == AddressRefusal::None && lenient == strict);
    }
    FUZZ_CHECK(leniently != AddressRefusal::LeadingZeros);
    FUZZ_CHECK((strictly == AddressRefusal::LeadingZeros) ==
               (strictly != AddressRefusal::None && leniently == AddressRefusal::None));
    if (leniently == AddressRefusal::None) {
        Ipv4Address again;
        FUZZ_CHECK(ParseIpv4(lenient.Dotted(), LeadingZeros::Refused, &again) ==
                   AddressRefusal::None);
        FUZZ_CHECK(again == lenient);
    }

    std::vector<AddressRange> ranges;
    std::string error;
    if (ParseAddressRanges(text, &ranges, &error)) {
        for (const AddressRange& range : ranges) {
            FUZZ_CHECK(range.PrefixLength >= 0 && range.PrefixLength <= 32);
            FUZZ_CHECK(range.FirstHost <= range.LastHost);
            FUZZ_CHECK(range.Contains(range.FirstHost) && range.Contains(range.LastHost));
        }
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}
