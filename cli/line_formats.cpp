#include "cli/line_formats.h"

#include "cli/utf8.h"

#include <cstdint>
#include <cstdio>

namespace {

// Characters that are text to UTF-8 but steer a console as the C0 controls
// do: the C1 controls, and the bidirectional formatting characters that
// reorder what follows them on the line (a name could make a failure look
// like "ok").
bool SteersTheConsole(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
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

// Outside printable ASCII as \uXXXX and the backslash doubled; a person's
// text keeps what prints as it is. A printable character never produces a
// quote, so the literal only has to escape those of the value itself.
std::string Escaped(const std::string& value, Field::Kind kind, Reader reader) {
    std::string out;
    for (size_t i = 0; i < value.size();) {
        const size_t start = i;
        bool valid = true;
        const uint32_t code = kind == Field::Bytes ? static_cast<unsigned char>(value[i++])
                                                   : NextCodePoint(value, &i, &valid);
        if (reader == Reader::Person && valid && code >= 0x80 && !SteersTheConsole(code))
            out.append(value, start, i - start);
        else
            AppendCodePoint(&out, code);
    }
    return out;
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
    return JsonLiteral(field.Value, field.Type, Reader::Script);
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

// A spreadsheet takes a cell that begins with one of these for a formula
// and runs it, and a printer or anything that answers discovery chooses
// its name. Some spreadsheets trim the spaces before a cell on import, so
// " =1+1" is one too. Written as its escape, the character is no formula,
// and undoing the escapes as for any other character gives the text back.
std::string NoFormula(std::string cell) {
    static const std::string formulaStarts = "=+-@";
    const size_t first = cell.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && formulaStarts.find(cell[first]) != std::string::npos) {
        std::string escaped;
        AppendUnit(&escaped, static_cast<unsigned char>(cell[first]));
        cell.replace(first, 1, escaped);
    }
    return cell;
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
    return CsvCell(NoFormula(AsciiEscaped(field.Value, field.Type)));
}

} // namespace

std::string AsciiEscaped(const std::string& value, Field::Kind kind) {
    return Escaped(value, kind, Reader::Script);
}

std::string PersonEscaped(const std::string& utf8) {
    return Escaped(utf8, Field::Text, Reader::Person);
}

std::string JsonLiteral(const std::string& value, Field::Kind kind, Reader reader) {
    std::string out = "\"";
    for (char c : Escaped(value, kind, reader)) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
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
