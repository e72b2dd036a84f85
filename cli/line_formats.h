// The two forms scripts read: one JSON object a line, or CSV (RFC 4180,
// CRLF, a header row of the JSON keys). Both are pure ASCII: every
// character outside printable ASCII is written as \uXXXX (UTF-16 units), so
// a line reads the same on every PC whatever its code pages, and bytes a
// printer sent come back exactly (byte value = code point). A CSV cell
// never begins with '=', '+', '-' or '@', also after spaces: that character
// is written as its escape too, so no spreadsheet runs a name as a formula.
#pragma once

#include "cli/fields.h"

#include <string>

// {"key":value,...} without a line end.
std::string JsonObjectLine(const Fields& fields);

// Who reads a line: scripts get pure ASCII; people get their text as it
// prints, in UTF-8, with only what would steer a console escaped (the C0
// and C1 controls and the bidirectional formatting characters).
enum class Reader { Script, Person };

// A value as a JSON string literal, quotes included. Always valid JSON and
// safe on a terminal whatever a printer sent.
std::string JsonLiteral(const std::string& value, Field::Kind kind, Reader reader);

// A text as a person reads it, without quotes: as in JsonLiteral for a
// person, so nothing in it steers the console.
std::string PersonEscaped(const std::string& utf8);

// The keys, then the values; each with its CRLF.
std::string CsvHeader(const Fields& fields);
std::string CsvRow(const Fields& fields);

// A value's characters in ASCII: outside 0x20..0x7E as \uXXXX, and the
// backslash doubled so the escapes can be undone. Text is UTF-8 (a byte
// that is no UTF-8 becomes U+FFFD); Bytes map each byte to its code point.
std::string AsciiEscaped(const std::string& value, Field::Kind kind);
