// Opening a COM or LPT port while the print spooler has its own pipe on the
// DOS name: the port is reached through a private alias that points at the
// first target of the name that is not a spooler pipe.
#pragma once

#include <cstddef>

// True on the NT family from version 4 on, where DOS names can carry the
// spooler's pipe targets.
bool HasSpoolerRedirect();

// Writes "\\.\<dosName>" to path, or "\\.\<alias>" after pointing the alias
// at the first target of dosName that is not a spooler pipe. An alias left
// by an earlier open is removed first. Only the NT family is redirected.
void BuildPortPath(const char* dosName, const char* alias, char* path, size_t size);

// Removes the alias's newest definition, naming its exact target so that
// nothing else is touched. Does nothing when no target of it is known.
void RemovePortAlias(const char* alias);
