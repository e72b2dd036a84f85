// The flat port interface: plain functions over one transport object per port
// type, addressed by an integer handle equal to the type.
#pragma once

#include "port/kvccc.h"

#include <windows.h>

// Makes the two notification windows under instance; returns nothing. Does
// nothing while transports live.
void PortInitialize(HINSTANCE instance);
// Deletes every transport left and the notification windows; returns
// nothing. Does nothing while transports live.
void PortFinalize();
// Returns the handle of the new transport, equal to portType, or -1 (an
// unknown type, one that exists already, more than six live, or a maker
// that gives none). The live count moves even when it fails.
int PortCreate(int portType);
// Returns 1, or -1 for a handle outside the table.
int PortDestroy(int handle);
// The calls below hand on the transport's own result, 1 for success and 0
// for failure, and return -1 for a handle without a transport. written and
// got, when given, are always set, to 0 for a handle without a transport.
//
// Returns 1 when the port is open (also when it was already), 0 or -1.
int PortOpen(int handle);
// Returns 1 when the transport took all length bytes, 0 or -1; written says
// how many it took.
int PortWrite(int handle, int tag, const BYTE* data, int length, int* written);
// Returns 1 when the read succeeded, 0 or -1; got says how many bytes came
// (a transport may succeed with fewer than length).
int PortRead(int handle, BYTE* buffer, int length, int* got);
// Returns 1 when the port is closed (also when it was), 0 or -1.
int PortClose(int handle);
// Returns 1 when the transport took the configuration, 0 or -1.
int PortSetConfig(int handle, const PORTCONFIG* config);

constexpr int kPortTableSize = 256;
constexpr int kMaxLivePorts = 6;

extern TKVCCC* PortTable[kPortTableSize];
extern int PortCount;

// Return the two hidden notification windows, null when not made.
HWND PortUsbWindow();
HWND PortTcpWindow();
