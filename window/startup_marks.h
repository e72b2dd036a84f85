// Marks between the steps of start-up, for bench/ui/startup_bench to split
// the time to the first window by step. Only the benchmark's build of the
// program has them (DIDEZIR_STARTUP_MARKS); in the program as released a mark
// is nothing at all.
#pragma once

#ifdef DIDEZIR_STARTUP_MARKS
// Writes "mark STEP COUNTER" to standard output, the counter being the
// system's performance counter, which the benchmark reads on the same clock.
void StartupMark(const char* step);
#define STARTUP_MARK(step) StartupMark(step)
#else
#define STARTUP_MARK(step) static_cast<void>(0)
#endif
