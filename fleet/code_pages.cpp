/*
 * Converts between UTF-8, the ANSI code page and UTF-16 with the two-call pattern of the Windows
 * conversions: one call sizes the output, and the second fills it.
 */
#include "fleet/code_pages.h"

#include <windows.h>

namespace {

std::wstring ToWide(UINT codePage, const std::string& text) {
    // An empty text returns at once and skips both calls.
    if (text.empty())
        return std::wstring();
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring utf16(wide, L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, &utf16[0], wide);
    return utf16;
}

} // namespace

std::wstring Utf8ToWide(const std::string& text) {
    return ToWide(CP_UTF8, text);
}

std::string AnsiToUtf8(const std::string& text) {
    if (text.empty())
        return text;
    // ANSI reaches UTF-8 by way of UTF-16.
    const std::wstring utf16 = ToWide(CP_ACP, text);
    const int wide = static_cast<int>(utf16.size());
    int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}
