// Text on a console line, measured in characters (code points) rather than
// bytes, so a name in another script takes the room it shows in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Its code points; a byte that is no UTF-8 counts as the U+FFFD it shows as.
size_t TextWidth(const std::string& utf8);

// At most width characters: when longer, its head and the ellipsis.
std::string CutText(const std::string& utf8, size_t width, const std::string& ellipsis);

// Exactly width characters: cut as above, or padded with spaces.
std::string FitText(const std::string& utf8, size_t width, const std::string& ellipsis);

// The words of text on lines of at most width characters; a word longer than
// a line is broken, so nothing of it is lost.
std::vector<std::string> WrapWords(const std::string& text, size_t width);

// Without the spaces at its end.
std::string TrimEnd(std::string text);
