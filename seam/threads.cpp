/*
 * Wraps CreateThread, CreateEventA and WaitForSingleObject in lambdas with the same arguments, so
 * a test can make a creation fail or count a worker's waits; Current builds the shared table once.
 */
#include "seam/threads.h"

namespace seam {

Threads Threads::Real() {
    Threads t;
    t.CreateThread = [](LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                        LPVOID argument, DWORD flags, LPDWORD id) {
        return ::CreateThread(security, stack, start, argument, flags, id);
    };
    t.CreateEventA = [](LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial, LPCSTR name) {
        return ::CreateEventA(security, manual, initial, name);
    };
    t.WaitForSingleObject = [](HANDLE object, DWORD ms) { return ::WaitForSingleObject(object, ms); };
    return t;
}

Threads& Threads::Current() {
    static Threads current = Real();
    return current;
}

} // namespace seam
