/*
 * Finds a name in hosts-file text, case-insensitively, and returns the address of the first line
 * that lists it; each line is read as an address followed by its names and aliases.
 */
#include "fleet/hosts_file.h"

#include "net/ipv4_address.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

bool FindInHostsFile(const std::string& text, const std::string& name, uint8_t address[4]) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Everything from '#' onward is dropped, so a comment-only line yields no words and is
        // skipped.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        // A hosts file's rule: leading zeros are read as decimal, as this
        // tool has always read them.
        Ipv4Address found;
        // A line whose first word is not an IPv4 address, such as "::1 localhost", is passed over.
        if (!(words >> first) ||
            ParseIpv4(first, LeadingZeros::Decimal, &found) != AddressRefusal::None)
            continue;
        for (std::string word; words >> word;) {
            if (SameName(word, name)) {
                found.CopyTo(address);
                return true;
            }
        }
    }
    return false;
}
