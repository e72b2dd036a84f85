// The message boxes that end every conversation. Tests record them instead of
// waiting for a person to press OK.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct MessageBoxes {
    std::function<int(HWND, LPCSTR, LPCSTR, UINT)> MessageBoxA;

    static MessageBoxes Real();
    static MessageBoxes& Current();
};

inline int ShowMessage(HWND owner, LPCSTR text, LPCSTR title, UINT type) {
    return MessageBoxes::Current().MessageBoxA(owner, text, title, type);
}

} // namespace seam
