// A window's place: left and top in its parent's client area, width and
// height of the whole window, in pixels.
#pragma once

struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
