// Display scale. The forms are designed in pixels of a 96-dpi screen; the
// toolkit scales every bound and font by the window's dpi / 96. The
// per-monitor calls are looked up at run time: older Windows lacks them.
#pragma once

#include "ui/bounds.h"

#include <windows.h>

constexpr int kDesignDpi = 96;

// The dpi of the screen a new window starts on.
int SystemDpi();
// The dpi a window is drawn at, or SystemDpi where the system cannot tell.
int WindowDpi(HWND window);

// A design length at dpi, rounded to the nearest pixel.
int ScaledLength(int length, int dpi);
// Bounds at dpi. Edges are scaled rather than sizes, so controls that touch
// or stand apart at 96 dpi still do at any other dpi.
TBounds ScaledBounds(const TBounds& design, int dpi);
// The outer size of a window whose client area is width x height at dpi.
SIZE FrameSize(int width, int height, DWORD style, DWORD exStyle, int dpi);

// Sent to a top-level window when it moves to a screen of another dpi
// (wParam: the new dpi twice, lParam: the suggested window rectangle), and
// before that to ask the window's size at the new dpi. Named here because
// the headers hide them below Windows 8.1.
constexpr UINT kDpiChangedMessage = 0x02E0;
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;
