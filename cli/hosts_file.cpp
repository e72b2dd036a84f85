/*
 * Looks a name up in the text of a hosts file. On each line, anything after '#' is dropped, and
 * the first word must be a dotted IPv4 address followed by names. The first line that lists the
 * name, compared without regard to ASCII case, gives the address.
 */
#include "cli/hosts_file.h"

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

// Four decimal parts of 0 to 255, nothing else.
bool DottedQuad(const std::string& text, uint8_t address[4]) {
    int part = 0;
    unsigned value = 0;
    size_t digits = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            // An empty part, as in "1..2", or a fifth part fails; a fourth digit in one part also
            // fails below, so "0001" is refused.
            if (digits == 0 || part > 3)
                return false;
            address[part++] = static_cast<uint8_t>(value);
            value = 0;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(text[i])) && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > 255)
                return false;
            ++digits;
        } else {
            return false;
        }
    }
    return part == 4;
}

} // namespace

bool FindInHostsFile(const std::string& text, const std::string& name, uint8_t address[4]) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        uint8_t found[4] = {};
        // Lines whose first word is not a dotted quad, IPv6 entries among them, are skipped.
        if (!(words >> first) || !DottedQuad(first, found))
            continue;
        for (std::string word; words >> word;) {
            // Only the words after the address are compared, so the address word itself never
            // matches a name.
            if (SameName(word, name)) {
                for (int i = 0; i < 4; ++i)
                    address[i] = found[i];
                return true;
            }
        }
    }
    return false;
}
