/*
 * Builds the real clock from C run-time and Win32 calls and keeps one shared instance, built on
 * first use, that every free function below reads.
 */
#include "seam/clock.h"

#include <sys/timeb.h>
#include <ctime>

namespace seam {

Clock Clock::Real() {
    Clock c;
    // _ftime64 gives whole seconds since 1970 and a millisecond part from 0 to 999.
    c.TimeOfDay = [] {
        struct __timeb64 tb;
        _ftime64(&tb);
        return TimeStamp{static_cast<long long>(tb.time), tb.millitm};
    };
    c.CalendarSeconds = [] { return static_cast<long long>(_time64(nullptr)); };
    c.TickCount = [] { return ::GetTickCount(); };
    c.Sleep = [](DWORD ms) { ::Sleep(ms); };
    c.WaitForMessages = [](DWORD ms) {
        // MWMO_INPUTAVAILABLE: messages already in the queue wake it too,
        // not only those that arrived since the queue was last looked at.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    };
    return c;
}

Clock& Clock::Current() {
    static Clock current = Real();
    return current;
}

TimeStamp Now() {
    return Clock::Current().TimeOfDay();
}
void SleepMs(DWORD ms) {
    Clock::Current().Sleep(ms);
}
void WaitForMessages(DWORD ms) {
    Clock::Current().WaitForMessages(ms);
}
long long CalendarSeconds() {
    return Clock::Current().CalendarSeconds();
}
DWORD TickCount() {
    return Clock::Current().TickCount();
}

long long MillisSince(const TimeStamp& start) {
    TimeStamp now = Now();
    // Example: start at 10 s 900 ms and now at 11 s 100 ms gives 1000 + (100 − 900) = 200 ms.
    return (now.Seconds - start.Seconds) * 1000 + (now.Millis - start.Millis);
}

DWORD TicksSince(DWORD start) {
    // Unsigned wrap: a start of 0xFFFFFF00 and a tick now of 0x100 give 0x200, which is 512 ms.
    return TickCount() - start;
}

} // namespace seam
