/*
 * Turns serial setting codes into baud rates and the Windows parity and stop-bit values.
 */
#include "port/portconfig.h"

#include <windows.h>

uint32_t BaudRateFromCode(int32_t code) {
    static const uint32_t rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // Code 3 gives 9600; code 8 or -1 gives 19200.
    return code >= 0 && code < 8 ? rates[code] : 19200;
}

uint8_t ParityFromCode(int32_t code) {
    return code >= NOPARITY && code <= SPACEPARITY ? static_cast<uint8_t>(code) : NOPARITY;
}

uint8_t StopBitsFromCode(int32_t code) {
    return code >= ONESTOPBIT && code <= TWOSTOPBITS ? static_cast<uint8_t>(code) : ONESTOPBIT;
}
