// The processes a program under test started, seen from outside as a
// scheduler or an administrator sees them: found by parent and command
// line, frozen, or waited for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::vector<DWORD> ChildProcessIds(DWORD parent);
// The command line a process was started with, read from its own memory;
// empty when it cannot be read.
std::wstring ProcessCommandLine(DWORD id);
// The first child of parent whose command line holds text, 0 when none.
DWORD ChildWithCommandLine(DWORD parent, const std::wstring& text);
// The same, waited for up to 30 s; 0 when none came.
DWORD AwaitChildWithCommandLine(DWORD parent, const std::wstring& text);
// Suspends every thread of the process: it runs no more code at all.
bool FreezeProcess(DWORD id);
// A copy of the process's standard output in the caller, as a process it
// started and that outlives it would hold one; nullptr when it cannot be had.
HANDLE HoldStandardOutput(DWORD id);
