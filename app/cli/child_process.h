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
bool StartChild(std::string command, HANDLE output, HANDLE error, const std::vector<HANDLE>& extra,
                PROCESS_INFORMATION* process, HANDLE input = nullptr);
