// The one typeface of the windows: "Tahoma", height -11 at 96 dpi and in
// proportion at any other, plain or bold. The fonts live as long as the
// process, so controls share them freely.
#pragma once

#include <windows.h>

HFONT ToolkitFont(bool bold, int dpi = 96);
