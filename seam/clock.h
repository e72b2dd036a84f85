// The clock and sleep as the system sees them. Long fixed waits (Set's 35 or
// 75 s, the 20 s byte wait, the 21 s service poll) read time only through here,
// so tests can make them pass in an instant.
#pragma once

#include <windows.h>

#include <functional>

namespace seam {

// Time of day with millisecond resolution, as the C run-time's ftime gives it.
struct TimeStamp {
    long long Seconds = 0;
    int Millis = 0;
};

struct Clock {
    std::function<TimeStamp()> TimeOfDay;
    std::function<long long()> CalendarSeconds;
    std::function<DWORD()> TickCount;
    std::function<void(DWORD)> Sleep;
    // Sleeps until a message for the calling thread is waiting (posted,
    // sent or input) or ms have passed, whichever comes first.
    std::function<void(DWORD)> WaitForMessages;

    static Clock Real();
    static Clock& Current();
};

TimeStamp Now();
void SleepMs(DWORD ms);
void WaitForMessages(DWORD ms);
long long CalendarSeconds();
DWORD TickCount();

// Milliseconds from start to now: seconds difference times 1000 plus the
// difference of the millisecond parts. Follows every change of the wall
// clock (time sync, daylight saving, the user); intervals use TicksSince.
long long MillisSince(const TimeStamp& start);

// Milliseconds since a TickCount() reading. The tick only moves forward, so
// the interval ignores changes of the wall clock; the unsigned difference
// stays right across the tick's wrap every 49.7 days.
DWORD TicksSince(DWORD start);

} // namespace seam
