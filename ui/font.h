// The one typeface of the windows: "Tahoma", height -11, plain or bold. The
// fonts live as long as the process, so controls share them freely.
#pragma once

#include <windows.h>

HFONT ToolkitFont(bool bold);
