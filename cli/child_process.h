// Starts a program of this tool's own with exactly the handles it is meant to
// have. A plain CreateProcess with inheritance hands the child every
// inheritable handle of the parent, sockets included (Winsock makes them
// inheritable), and a socket a child holds stays open after the parent
// closed it: a printer's port that keeps listening, a pipe that never ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Starts command with standard output and error (and input) as given
// (each may be null), inheriting those and the handles in extra, and nothing
// else where the system lets a parent say so (Vista and later, and Wine).
// flags are added to the creation flags (CREATE_SUSPENDED, CREATE_NO_WINDOW
// ...). The wide call, so a program in any folder starts whatever the code
// page.
bool StartChild(std::wstring command, HANDLE output, HANDLE error, const std::vector<HANDLE>& extra,
                PROCESS_INFORMATION* process, DWORD flags = 0, HANDLE input = nullptr);
// The same for a UTF-8 command line.
bool StartChild(const std::string& command, HANDLE output, HANDLE error,
                const std::vector<HANDLE>& extra, PROCESS_INFORMATION* process, DWORD flags = 0,
                HANDLE input = nullptr);

std::wstring Utf8ToWide(const std::string& text);
