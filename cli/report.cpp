#include "cli/report.h"

#include "cli/fields.h"
#include "cli/line_formats.h"
#include "cli/model_names.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = byte(i);
    // Lead bytes 0x80–0xC1 and 0xF5–0xFF give 0. This rules out continuation bytes, two-byte
    // overlongs and anything past 0xF4; the second-byte checks below catch the remaining bad
    // forms.
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    // A sequence cut off by the end of the text counts as invalid.
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and code points above U+10FFFF.
    unsigned char second = length > 1 ? byte(i + 1) : 0;
    // Example: E0 80 80 has a second byte below 0xA0, an overlong form, so it gives 0. ED A0 80
    // would be a surrogate, so it also gives 0.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) ||
        (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// The code point of the valid UTF-8 sequence of this length at text[i].
uint32_t CodePoint(const std::string& text, size_t i, size_t length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (length == 1)
        return byte(0);
    // The mask 0x7F >> length keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. For C3 A9,
    // (0xC3 & 0x1F) = 3, and (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = byte(0) & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (byte(k) & 0x3F);
    return cp;
}

// Characters that are text to UTF-8 but steer a console as the C0 controls
// do: the C1 controls, and the bidirectional formatting characters that
// reorder what follows them on the line (a name could make a failure look
// like "ok").
bool SteersTheConsole(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string Padded(const std::string& text, size_t width) {
    // Text longer than the width is kept whole, not cut, so the later columns of that row shift
    // right.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t length = Utf8SequenceLength(utf8, i);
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

std::string HumanString(const std::string& utf8) {
    std::string json = JsonString(utf8);
    std::string out;
    for (size_t i = 0; i < json.size();) {
        size_t length = Utf8SequenceLength(json, i);
        if (length == 0)
            length = 1; // not reached: the literal is valid UTF-8
        uint32_t cp = CodePoint(json, i, length);
        if (SteersTheConsole(cp)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
            out += escaped;
        } else {
            out.append(json, i, length);
        }
        i += length;
    }
    return out;
}

std::string JsonLine(const TargetResult& r) {
    return JsonObjectLine(ResultFields(r));
}

namespace {

std::string TriesNote(const TargetResult& r) {
    return r.Tries > 1 ? " (after " + std::to_string(r.Tries) + " tries)" : "";
}

} // namespace

std::string HumanLine(const TargetResult& r, size_t targetWidth) {
    const char* model = ModelDisplayName(r.Model);
    char time[32];
    // Splits Ms into seconds and truncated hundredths: 12345 ms gives "12.34 s".
    std::snprintf(time, sizeof time, "%lld.%02lld s", r.Ms / 1000, r.Ms % 1000 / 10);
    // The columns are: result 6, model 11 (the longest display name fits), name 14 and time 8. The
    // tries note appears only after more than one open.
    return Padded(r.Target, targetWidth) + "  " + Padded(r.Ok ? "ok" : "FAILED", 6) + "  " +
           Padded(model ? model : "-", 11) + "  " +
           Padded(r.HasName ? HumanString(r.Name) : "-", 14) + "  " + Padded(time, 8) + "  " +
           r.Message + TriesNote(r);
}

std::string JsonLine(const NicReport& n) {
    return JsonObjectLine(NicFields(n));
}

std::string HumanLine(const NicReport& n) {
    // The name is padded to 18; the versions are formatted by VersionText and are not padded.
    return Padded(n.Address, 15) + "  " + MacText(n.Mac) + "  " + Padded(HumanString(n.Name), 18) +
           "  hw " + VersionText(n.Hardware) + "  sw " + VersionText(n.Software) +
           (n.Extended ? "  extended" : "");
}

// Writes the interface's columns first, with both versions padded to 5, then the same columns as
// HumanLine for the Get result.
std::string InventoryHumanLine(const NicReport& n, const TargetResult& r) {
    const char* model = ModelDisplayName(r.Model);
    char time[32];
    std::snprintf(time, sizeof time, "%lld.%02lld s", r.Ms / 1000, r.Ms % 1000 / 10);
    return Padded(n.Address, 15) + "  " + MacText(n.Mac) + "  " + Padded(HumanString(n.Name), 18) +
           "  " + Padded(VersionText(n.Hardware), 5) + "  " + Padded(VersionText(n.Software), 5) + "  " +
           Padded(r.Ok ? "ok" : "FAILED", 6) + "  " + Padded(model ? model : "-", 11) + "  " +
           Padded(r.HasName ? HumanString(r.Name) : "-", 14) + "  " + Padded(time, 8) + "  " +
           r.Message + TriesNote(r);
}
