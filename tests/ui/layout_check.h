// Checks a window's layout as a person would look at it: every control lies
// inside its parent's client area, and no two visible controls of one parent
// cover each other. Also the dpi-change message a screen of another scale
// would send.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ui_testing {

// One line per fault, naming the controls by their window text; empty when
// the layout is sound. Looks at every descendant of window.
std::vector<std::string> LayoutFaults(HWND window);

// The height, in pixels, of the font a control draws with.
int FontHeight(HWND control);

// Tells a top-level window it now stands on a screen of dpi, suggesting the
// size it asks for at that dpi where it stands.
void MoveToScreenOfDpi(HWND window, int dpi);

} // namespace ui_testing
