// The device a parallel port code names: the system's LPT ports, or the
// maker's two families of parallel port devices.
#pragma once

#include <windows.h>

#include <cstddef>

// Writes the device path for code (below 9: "\\.\LPT%d", 9 to 18:
// "\\.\KVLPT%d", 19 on: "\\.\QRN_LPT%d"). Only the system's LPT names go
// through the spooler redirect, under the alias "LptPortName".
void BuildLptPath(int code, char* path, size_t size);

// Opens the device of code for reading and writing, unshared: a system LPT
// port through its redirect alias, or by its own name where the alias is not
// defined or does not open; a maker device by its name.
HANDLE OpenLptDevice(int code, DWORD attributes);
