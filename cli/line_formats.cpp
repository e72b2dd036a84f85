#include "cli/line_formats.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The code point of the UTF-8 sequence at text[*i], moving *i past it;
// U+FFFD (one byte consumed) for a byte that starts no valid sequence.
uint32_t NextCodePoint(const std::string& text, size_t* i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(*i);
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    bool valid = length > 0 && *i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k)
        valid = (byte(*i + k) & 0xC0) == 0x80;
    if (valid && length > 1) {
        // Overlong forms, surrogates and code points above U+10FFFF.
        const unsigned char second = byte(*i + 1);
        valid = !((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) ||
                  (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90));
    }
    if (!valid) {
        ++*i;
        return kReplacement;
    }
    uint32_t code = length == 1   ? b
                    : length == 2 ? (b & 0x1F)
                    : length == 3 ? (b & 0x0F)
                                  : (b & 0x07);
    for (size_t k = 1; k < length; ++k)
        code = code << 6 | (byte(*i + k) & 0x3F);
    *i += length;
    return code;
}

void AppendUnit(std::string* out, uint32_t unit) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
    *out += escaped;
}

void AppendCodePoint(std::string* out, uint32_t code) {
    if (code == '\\') {
        *out += "\\\\";
    } else if (code >= 0x20 && code <= 0x7E) {
        *out += static_cast<char>(code);
    } else if (code > 0xFFFF) {
        code -= 0x10000;
        AppendUnit(out, 0xD800 + (code >> 10));
        AppendUnit(out, 0xDC00 + (code & 0x3FF));
    } else {
        AppendUnit(out, code);
    }
}

std::string JsonValue(const Field& field) {
    switch (field.Type) {
    case Field::Number:
    case Field::Bool:
        return field.Value;
    case Field::Null:
        return "null";
    case Field::Text:
    case Field::Bytes:
        break;
    }
    std::string out = "\"";
    for (char c : AsciiEscaped(field.Value, field.Type)) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string CsvCell(const std::string& text) {
    if (text.find_first_of("\",") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvValue(const Field& field) {
    switch (field.Type) {
    case Field::Number:
    case Field::Bool:
        return field.Value;
    case Field::Null:
        return "";
    case Field::Text:
    case Field::Bytes:
        break;
    }
    return CsvCell(AsciiEscaped(field.Value, field.Type));
}

} // namespace

std::string AsciiEscaped(const std::string& value, Field::Kind kind) {
    std::string out;
    for (size_t i = 0; i < value.size();) {
        uint32_t code = kind == Field::Bytes ? static_cast<unsigned char>(value[i++])
                                             : NextCodePoint(value, &i);
        AppendCodePoint(&out, code);
    }
    return out;
}

std::string JsonObjectLine(const Fields& fields) {
    std::string line = "{";
    for (const Field& field : fields) {
        if (line.size() > 1)
            line += ',';
        line += std::string("\"") + field.Key + "\":" + JsonValue(field);
    }
    return line + "}";
}

std::string CsvHeader(const Fields& fields) {
    std::string line;
    for (const Field& field : fields)
        line += (line.empty() ? "" : ",") + CsvCell(field.Key);
    return line + "\r\n";
}

std::string CsvRow(const Fields& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvValue(fields[i]);
    return line + "\r\n";
}
