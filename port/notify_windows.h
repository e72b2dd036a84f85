// The two hidden windows through which device removals and the Ethernet
// transport's connect notices reach the port layer.
#pragma once

#include <windows.h>

constexpr UINT kSocketNotifyMessage = 1280; // WM_USER + 0x100

HWND CreateNotifyWindow(HINSTANCE instance, const char* className, WNDPROC procedure);
LRESULT CALLBACK UsbWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TcpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
