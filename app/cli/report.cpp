#include "app/cli/report.h"

#include "app/cli/line_formats.h"
#include "app/cli/model_names.h"

#include <cstdio>

namespace {

// Length of the UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = byte(i);
    // Bare continuation bytes 80 to BF and the lead bytes C0, C1 and F5 to FF give 0; for example
    // E2 starts a 3-byte sequence.
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and code points above U+10FFFF.
    unsigned char second = length > 1 ? byte(i + 1) : 0;
    // These lead bytes limit the second byte further: E0 needs A0 or more (no overlong form), ED
    // stays below A0 (no surrogate), F0 needs 90 or more and F4 stays below 90.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) ||
        (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

std::string Mac(const uint8_t mac[6]) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// The high byte is the major number: 0x0203 prints as 2.3.
std::string Version(unsigned version) {
    return std::to_string(version >> 8) + "." + std::to_string(version & 0xFF);
}

std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t length = Utf8SequenceLength(utf8, i);
        // Only the one bad byte is replaced and skipped, so decoding resumes at the very next
        // byte.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(utf8, i, length);
        }
        i += length;
    }
    return out + "\"";
}

std::string JsonLine(const TargetResult& r) {
    return JsonObjectLine(ResultFields(r));
}

std::string HumanLine(const TargetResult& r, size_t targetWidth) {
    const char* model = ModelDisplayName(r.Model);
    char time[32];
    // Milliseconds become seconds with two truncated decimals: 12345 ms prints as 12.34 s.
    std::snprintf(time, sizeof time, "%lld.%02lld s", r.Ms / 1000, r.Ms % 1000 / 10);
    return Padded(r.Target, targetWidth) + "  " + Padded(r.Ok ? "ok" : "FAILED", 6) + "  " +
           Padded(model ? model : "-", 11) + "  " +
           Padded(r.HasName ? JsonString(r.Name) : "-", 14) + "  " + Padded(time, 8) + "  " +
           r.Message;
}

std::string JsonLine(const NicReport& n) {
    return JsonObjectLine(NicFields(n));
}

std::string HumanLine(const NicReport& n) {
    return Padded(n.Address, 15) + "  " + Mac(n.Mac) + "  " + Padded(JsonString(n.Name), 18) +
           "  hw " + Version(n.Hardware) + "  sw " + Version(n.Software) +
           (n.Extended ? "  extended" : "");
}

std::string InventoryHumanLine(const NicReport& n, const TargetResult& r) {
    const char* model = ModelDisplayName(r.Model);
    char time[32];
    std::snprintf(time, sizeof time, "%lld.%02lld s", r.Ms / 1000, r.Ms % 1000 / 10);
    return Padded(n.Address, 15) + "  " + Mac(n.Mac) + "  " + Padded(JsonString(n.Name), 18) +
           "  " + Padded(Version(n.Hardware), 5) + "  " + Padded(Version(n.Software), 5) + "  " +
           Padded(r.Ok ? "ok" : "FAILED", 6) + "  " + Padded(model ? model : "-", 11) + "  " +
           Padded(r.HasName ? JsonString(r.Name) : "-", 14) + "  " + Padded(time, 8) + "  " +
           r.Message;
}
