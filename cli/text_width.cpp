/*
 * Measures, cuts, pads and wraps console text by code points, stepping with NextCodePoint, so a
 * malformed byte counts as one character. HeadBytes turns a count of characters back into a byte
 * offset, so no cut splits a sequence.
 */
#include "cli/text_width.h"

#include "cli/utf8.h"

namespace {

// The byte offset where the first count code points end.
size_t HeadBytes(const std::string& utf8, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < utf8.size(); ++n)
        NextCodePoint(utf8, &i);
    return i;
}

} // namespace

size_t TextWidth(const std::string& utf8) {
    size_t width = 0;
    for (size_t i = 0; i < utf8.size(); ++width)
        NextCodePoint(utf8, &i);
    return width;
}

std::string CutText(const std::string& utf8, size_t width, const std::string& ellipsis) {
    if (TextWidth(utf8) <= width)
        return utf8;
    const size_t mark = TextWidth(ellipsis);
    // When even the ellipsis won't fit, only the head is kept: width 2 gives "Dr" from "Drucker".
    if (width < mark)
        return utf8.substr(0, HeadBytes(utf8, width));
    // Width 8 with "..." keeps 5 characters of a longer name, as in "Druck...".
    return utf8.substr(0, HeadBytes(utf8, width - mark)) + ellipsis;
}

std::string FitText(const std::string& utf8, size_t width, const std::string& ellipsis) {
    std::string fitted = CutText(utf8, width, ellipsis);
    return fitted + std::string(width - TextWidth(fitted), ' ');
}

std::vector<std::string> WrapWords(const std::string& text, size_t width) {
    if (width == 0)
        width = 1;
    std::vector<std::string> lines(1);
    size_t used = 0; // characters on the last line
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        // Runs of spaces give empty words, which are skipped here; an empty text still yields one
        // empty line.
        if (word.empty())
            continue;
        size_t length = TextWidth(word);
        if (used > 0 && used + 1 + length <= width) {
            lines.back() += " " + word;
            used += 1 + length;
            continue;
        }
        if (used > 0) {
            lines.emplace_back();
            used = 0;
        }
        // Width 4 and "abcdefghij" fill "abcd" and "efgh", and "ij" stays on the open line with
        // used 2.
        while (length > width) {
            const size_t cut = HeadBytes(word, width);
            lines.back() = word.substr(0, cut);
            lines.emplace_back();
            word.erase(0, cut);
            length -= width;
        }
        lines.back() = word;
        used = length;
    }
    return lines;
}

std::string TrimEnd(std::string text) {
    // With no other character, npos + 1 wraps to 0 and everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
