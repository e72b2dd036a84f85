// The device a parallel port code names: the system's LPT ports, or the
// maker's two families of parallel port devices.
#pragma once

#include <cstddef>

// Writes the device path for code (below 9: "\\.\LPT%d", 9 to 18:
// "\\.\KVLPT%d", 19 on: "\\.\QRN_LPT%d"). Only the system's LPT names go
// through the spooler redirect, under the alias "LptPortName".
void BuildLptPath(int code, char* path, size_t size);
