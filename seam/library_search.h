// Where this program's libraries come from. The utility runs with the
// highest rights the user has, so a library found in a folder a user can
// write (the current directory, a PATH folder) would run elevated.
#pragma once

#include <windows.h>

namespace seam {

// For the whole run: libraries loaded by name come from the system folder
// only where the system can be told so, else at least not from the current
// directory. Both programs call it first thing.
void RestrictLibrarySearch();

// A system library by its full path in the system folder; null when it
// does not load there.
HMODULE LoadSystemLibrary(const char* name);

} // namespace seam
