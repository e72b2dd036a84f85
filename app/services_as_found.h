// The spooler and the maker's services around a run: stopped at start-up,
// and started again by every way out (exit, a closing console, a crash).
// Nothing is remembered of how they were found: a way out starts every one
// of the five that exists and is stopped, also one that was stopped before
// the run or left stopped by an earlier run that was killed, because a shop
// relies on printing working once the utility is gone.
#pragma once

#include <windows.h>

namespace services_as_found {

constexpr DWORD kNoLimit = INFINITE;

// Stops the five services in their order, one ControlPortService call each;
// one found stopping or starting is left alone. Also installs the
// last-chance handlers that start them again after a crash.
void StopAll();

// Starts each of the five that no other way out has started since StopAll,
// one ControlPortService call each. Without a limit (the exit work) in the
// reverse order of the stop table, spooler last. With one (a crash, a
// closing console, whose time is short) the spooler first, then the others
// in that same reverse order, the whole within about limitMs; what it did
// not reach is left for a later call.
void StartStopped(DWORD limitMs = kNoLimit);

} // namespace services_as_found
