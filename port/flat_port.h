// The flat port interface: plain functions over one transport object per port
// type, addressed by an integer handle equal to the type.
#pragma once

#include "port/kvccc.h"

#include <windows.h>

void PortInitialize(HINSTANCE instance);
void PortFinalize();
int PortCreate(int portType);
int PortDestroy(int handle);
int PortOpen(int handle);
int PortWrite(int handle, int tag, const BYTE* data, int length, int* written);
int PortRead(int handle, BYTE* buffer, int length, int* got);
int PortClose(int handle);
int PortSetConfig(int handle, const PORTCONFIG* config);

constexpr int kPortTableSize = 256;
constexpr int kMaxLivePorts = 6;

extern TKVCCC* PortTable[kPortTableSize];
extern int PortCount;

// The two hidden notification windows, null when not made.
HWND PortUsbWindow();
HWND PortTcpWindow();
