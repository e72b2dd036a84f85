/*
 * Decodes one UTF-8 sequence at a time. SequenceLength classifies the lead byte, and NextCodePoint
 * checks the continuation bytes and the second-byte ranges before it assembles the value.
 */
#include "cli/utf8.h"

namespace {

size_t SequenceLength(unsigned char lead) {
    // A lead of 0xC0, 0xC1, a continuation byte or a byte above 0xF4 gives 0, so it is rejected.
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

} // namespace

uint32_t NextCodePoint(const std::string& text, size_t* i, bool* valid) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(*i);
    const size_t length = SequenceLength(b);
    bool ok = length > 0 && *i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k)
        ok = (byte(*i + k) & 0xC0) == 0x80;
    if (ok && length > 1) {
        // Overlong forms, surrogates and code points above U+10FFFF.
        const unsigned char second = byte(*i + 1);
        ok = !((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) ||
               (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90));
    }
    if (valid)
        *valid = ok;
    if (!ok) {
        ++*i;
        return kReplacementCharacter;
    }
    // The lead keeps 7 - length bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
    uint32_t code = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        code = code << 6 | (byte(*i + k) & 0x3F);
    *i += length;
    return code;
}
