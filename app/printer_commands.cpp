/*
 * Recognises the printer's replies by their leading bytes and maps the digit in a read-model reply
 * to a model value. Each check tests the length before it reads any byte, so a short block is
 * never read past its count.
 */
#include "app/printer_commands.h"

#include <cstring>

namespace printer {

bool IsIdentifyReply(const BYTE* block, int count) {
    static const BYTE head[] = {0x37, 0x4D, 0x43, 'K', 'V', '-', 'X', '7', '3', '1', '0'};
    return count >= static_cast<int>(sizeof head) && std::memcmp(block, head, sizeof head) == 0;
}

bool IsEnterSetupReply(const BYTE* block, int count) {
    return count >= 3 && block[0] == 0x37 && block[1] == 0x20 && block[2] == 0x00;
}

bool IsReadModelReply(const BYTE* block, int count) {
    static const BYTE head[] = {0x37, 0x27, 0x31, 0x32, 0x37, 0x1F};
    // Byte 6 is not compared, because it carries the model digit that IsModelDigit and
    // ModelFromDigit read.
    return count >= 8 && std::memcmp(block, head, sizeof head) == 0 && block[7] == 0x00;
}

bool IsModelDigit(BYTE digit) {
    return digit == '0' || digit == '1' || digit == '2';
}

int ModelFromDigit(BYTE digit) {
    if (digit == '1')
        return kModelIII;
    if (digit == '2')
        return kModelIV;
    return kModelV;
}

} // namespace printer
