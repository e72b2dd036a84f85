// Opening a COM or LPT port while the print spooler has its own pipe on the
// DOS name: the port is reached through a private alias that points at the
// first target of the name that is not a spooler pipe.
#pragma once

#include <windows.h>

#include <cstddef>

// True on the NT family from version 4 on, where DOS names can carry the
// spooler's pipe targets; never under Wine, which has none.
bool HasSpoolerRedirect();

// Writes "\\.\<dosName>" to path, or "\\.\<alias>" after pointing the alias
// at the first target of dosName that is not a spooler pipe; true when path
// names the alias. An alias the system refused to define is never named. An
// alias left by an earlier open is removed first. Only the NT family is
// redirected, and never under Wine: there the port's own name is the path.
bool BuildPortPath(const char* dosName, const char* alias, char* path, size_t size);

// Opens the device of dosName for reading and writing, unshared, with the
// given attributes: through the alias when the redirect defined one (and
// fails when that does not open), by its own name only when there is none.
// What opens as a pipe is kept only when the running spooler's own process
// serves it, and while the spooler is stopped a name whose target is a
// pipe is not opened at all.
HANDLE OpenPortDevice(const char* dosName, const char* alias, DWORD attributes);

// Removes the alias's newest definition, naming its exact target so that
// nothing else is touched. Does nothing when no target of it is known, or
// where there is no redirect.
void RemovePortAlias(const char* alias);
