// Creation of worker threads and their wake events. The threads themselves
// are always real; tests replace these only to make a creation fail.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

struct Threads {
    std::function<HANDLE(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                         LPDWORD)>
        CreateThread;
    std::function<HANDLE(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR)> CreateEventA;

    static Threads Real();
    static Threads& Current();
};

inline Threads& ThreadCalls() {
    return Threads::Current();
}

} // namespace seam
