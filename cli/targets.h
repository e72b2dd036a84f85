// The printers a run is asked to reach, written as the window's port list
// names them: "10.0.0.5", "COM3" (optionally "COM3:9600,E"), "LPT1",
// "USB-000", or a network printer by its host name ("printer7.shop.local").
// Parsing is plain text work, so a target that cannot be understood is
// refused before any port is touched; a host name is only checked for its
// form here and resolved once the run starts.
#pragma once

#include "fleet/target.h"

#include <string>


// Fills target from text, starting its record from base; on false, error
// says why the text is no target.
bool ParseTarget(const std::string& text, const PORTCONFIG& base, Target* target,
                 std::string* error);

// A network printer named by its host name (shown in lower case), whose
// address is known only once the name has been resolved.
bool IsHostName(const Target& target);
