// The reason a window gives for holding up a log-off or shut-down, shown by
// the system in its list of programs that keep it waiting. The calls exist
// from Windows Vista on and are looked up at run time, so older systems
// still start the program; there they do nothing.
#pragma once

#include <windows.h>

namespace shutdown_block {

// True when the system took the reason.
bool Create(HWND window, const wchar_t* reason);
void Destroy(HWND window);

} // namespace shutdown_block
