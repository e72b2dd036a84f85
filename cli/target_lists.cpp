/*
 * Turns the bytes of a target list into numbered non-blank lines and adds the targets those lines
 * name. TargetListLines first undoes a byte order mark, then splits the text at LF, cuts each line
 * at any '#', and trims spaces, tabs and CR. AddTargets parses each line with ParseTarget and
 * keeps the first of two targets with one Name. It refuses two that share a name but differ in
 * Config.
 */
#include "cli/target_lists.h"

#include <cstring>
#include <map>

namespace {

// Two bytes a unit, low byte first; what is no ASCII becomes '?' and is
// refused with the line it stands in.
std::string AsciiOfUtf16(const std::string& bytes) {
    std::string text;
    // An odd trailing byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned unit =
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        // For example, bytes 41 00 give 'A', while E9 00 give unit 0xE9 and so '?'. A surrogate
        // pair gives two '?'.
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

} // namespace

std::vector<TargetLine> TargetListLines(const std::string& bytes) {
    std::string text = bytes;
    // compare on a text shorter than the mark does not match, so one- and two-byte lists pass
    // through unchanged.
    if (text.compare(0, 2, "\xFF\xFE") == 0)
        text = AsciiOfUtf16(text.substr(2));
    else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::vector<TargetLine> lines;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        const std::string whole = text.substr(start, end - start);
        // After a final '\n', start equals the size and the loop ends without an empty line.
        start = end + 1;
        // No target holds a '#', so from there on the line is a comment.
        const std::string line = whole.substr(0, whole.find('#'));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        const size_t last = line.find_last_not_of(" \t\r");
        lines.push_back({number, line.substr(first, last - first + 1)});
    }
    return lines;
}

bool AddTargets(const std::vector<TargetLine>& lines, const std::string& source,
                const PORTCONFIG& base, std::vector<Target>* targets, std::string* error) {
    std::map<std::string, Target> seen;
    // Seeding with the targets already present catches repeats across lists and the command line,
    // not only within this list.
    for (const Target& t : *targets)
        seen.emplace(t.Name, t);
    for (const TargetLine& line : lines) {
        Target target;
        if (!ParseTarget(line.Text, base, &target, error)) {
            if (!source.empty())
                *error = source + " line " + std::to_string(line.Number) + ": " + *error;
            return false;
        }
        // The text as written is kept for the message of a clash below.
        target.Text = line.Text;
        auto known = seen.emplace(target.Name, target);
        if (known.second) {
            targets->push_back(target);
            continue;
        }
        // Named twice it runs once, but only one of two settings could win.
        const Target& first = known.first->second;
        // "COM3" and "COM3:9600" give byte-equal configs and so pass as one port; "COM3:9600,E"
        // after "COM3" is refused.
        if (std::memcmp(&first.Config, &target.Config, sizeof target.Config) != 0) {
            *error = first.Text + " and " + target.Text + " are one port with two settings";
            return false;
        }
    }
    return true;
}

bool AddTargetList(const std::string& bytes, const std::string& source, const PORTCONFIG& base,
                   std::vector<Target>* targets, std::string* error) {
    return AddTargets(TargetListLines(bytes), source, base, targets, error);
}
