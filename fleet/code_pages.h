// Between the encodings the tool meets: UTF-8 inside, UTF-16 for the wide
// calls, and the PC's ANSI code page that printers' names are written in.
#pragma once

#include <string>

// For the wide calls, so a name opens or starts whatever the code page.
std::wstring Utf8ToWide(const std::string& text);

// A printer's name as this PC's code page shows it, in UTF-8, for people.
// Scripts get the bytes themselves (see line_formats.h).
std::string AnsiToUtf8(const std::string& text);
