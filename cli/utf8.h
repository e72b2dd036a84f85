// Reading UTF-8 one code point at a time. Names come from printers and
// command lines, so nothing here trusts the bytes to be UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The code point of the UTF-8 sequence at text[*i], moving *i past it.
// A byte that starts no valid sequence (cut short, overlong, a surrogate,
// above U+10FFFF) gives U+FFFD, one byte consumed, and *valid false.
uint32_t NextCodePoint(const std::string& text, size_t* i, bool* valid = nullptr);
