// Waits in real time, polling 1 ms apart, for something a real thread (a
// worker, a fake device's delivery) brings about; bounded, so a test whose
// thread never gets there fails instead of hanging.
#pragma once

#include <windows.h>

#include <functional>

namespace testing_support {

// True once done() is; false when it still is not after limitMs.
inline bool Eventually(const std::function<bool()>& done, DWORD limitMs = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return done();
        Sleep(1);
    }
    return true;
}

} // namespace testing_support
