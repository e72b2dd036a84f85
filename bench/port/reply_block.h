// One reply block read through the flat interface one byte at a time up to
// its NUL, as the reply reader does; bytes before it (status, XON/XOFF) are
// skipped. Gives up after 20 s.
#pragma once

#include "port/flat_port.h"

#include <windows.h>

#include <chrono>

inline bool ReadReplyBlock(int handle) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        BYTE b;
        int got = 0;
        if (PortRead(handle, &b, 1, &got) == 1 && got == 1) {
            if (b == 0)
                return true;
            continue;
        }
        Sleep(1);
    }
    return false;
}
