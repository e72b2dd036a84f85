// Creation of worker threads and their wake events, and the wait of a worker
// for its wake-up. The threads themselves are always real; tests replace
// these to make a creation fail, or to count how often an idle worker wakes.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct Threads {
    std::function<HANDLE(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                         LPDWORD)>
        CreateThread;
    std::function<HANDLE(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR)> CreateEventA;
    std::function<DWORD(HANDLE, DWORD)> WaitForSingleObject;

    static Threads Real();
    static Threads& Current();
};

inline Threads& ThreadCalls() {
    return Threads::Current();
}

} // namespace seam
