/*
 * Finds the dpi of the system and of a window, trying user32 entries looked up by name before
 * older calls, and scales 96-dpi design lengths with MulDiv.
 */
#include "ui/dpi.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Null when user32 lacks the named entry.
template <class Fn> Fn User32Entry(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                  : nullptr;
}

int ScreenLogPixels() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) {
        ReleaseDC(nullptr, screen);
    }
    // Falls back to 96 when no screen DC or value is had.
    return dpi > 0 ? dpi : kDesignDpi;
}

} // namespace

int SystemDpi() {
    // Looked up once per process through the static's initialisation.
    static const auto getDpiForSystem = User32Entry<GetDpiForSystemFn>("GetDpiForSystem");
    UINT dpi = getDpiForSystem ? getDpiForSystem() : 0;
    return dpi ? static_cast<int>(dpi) : ScreenLogPixels();
}

int WindowDpi(HWND window) {
    static const auto getDpiForWindow = User32Entry<GetDpiForWindowFn>("GetDpiForWindow");
    UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
    return dpi ? static_cast<int>(dpi) : SystemDpi();
}

int ScaledLength(int length, int dpi) {
    return MulDiv(length, dpi, kDesignDpi);
}

// Design {8, 16, 80, 24} at 120 dpi: edges 10, 20, 110 and 50, giving {10, 20, 100, 30}.
TBounds ScaledBounds(const TBounds& d, int dpi) {
    int left = ScaledLength(d.Left, dpi);
    int top = ScaledLength(d.Top, dpi);
    int right = ScaledLength(d.Left + d.Width, dpi);
    int bottom = ScaledLength(d.Top + d.Height, dpi);
    return TBounds{left, top, right - left, bottom - top};
}

SIZE FrameSize(int width, int height, DWORD style, DWORD exStyle, int dpi) {
    static const auto adjustForDpi = User32Entry<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT frame = {0, 0, ScaledLength(width, dpi), ScaledLength(height, dpi)};
    // Without the dpi-aware call, or when it fails, the frame is measured with the system's
    // metrics.
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}
