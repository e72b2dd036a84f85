// Which of the spooler and the maker's services this run stopped, kept for
// the whole process, so that every way out (exit, a closing console, a
// crash) starts exactly those again and leaves the others as they were
// found: a service an administrator stopped stays stopped. The spooler is
// always started first, as the one whose absence hurts most.
#pragma once

#include <windows.h>

namespace services_as_found {

constexpr DWORD kNoLimit = INFINITE;

// Stops the five services in their order and notes each one this run took
// down, including one that was stopping already and was waited for. Also
// installs the last-chance handlers that start them again after a crash.
void StopAll();

// Starts the services this run stopped that no other way out has started
// yet: the spooler first, then the others from the last stopped back. With
// a limit, the whole stays within about limitMs and what it did not reach
// is left noted for a later call.
void StartStopped(DWORD limitMs = kNoLimit);

} // namespace services_as_found
