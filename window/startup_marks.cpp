/*
 * Writes one line with a performance-counter reading for each start-up step straight to the
 * standard output handle, and drops the line when the process has no such handle.
 */
#include "window/startup_marks.h"

#include <windows.h>

#include <cstdio>

void StartupMark(const char* step) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    char line[96];
    int length = std::snprintf(line, sizeof line, "mark %s %lld\n", step,
                               static_cast<long long>(now.QuadPart));
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    // A windowed process may have no standard output at all, so a null or invalid handle means the
    // mark is silently skipped.
    if (out && out != INVALID_HANDLE_VALUE && length > 0) {
        WriteFile(out, line, static_cast<DWORD>(length), &written, nullptr);
    }
}
