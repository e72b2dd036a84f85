// The printers a run is asked to reach, written as the window's port list
// names them: "10.0.0.5", "COM3" (optionally "COM3:9600,E"), "LPT1",
// "USB-000", or a network printer by its host name ("printer7.shop.local").
// Parsing is plain text work, so a target that cannot be understood is
// refused before any port is touched; a host name is only checked for its
// form here and resolved once the run starts.
#pragma once

#include "port/portconfig.h"

#include <string>

struct Target {
    std::string Name; // as the port list would show it: "COM3", "10.0.0.5"
    PORTCONFIG Config;
    std::string Text; // as it was written: "COM3:9600,E"
    // A host name's dotted address once it has been resolved, else empty.
    std::string Address;
};

// Fills target from text, starting its record from base; on false, error
// says why the text is no target.
bool ParseTarget(const std::string& text, const PORTCONFIG& base, Target* target,
                 std::string* error);

// A network printer named by its host name (shown in lower case), whose
// address is known only once the name has been resolved.
bool IsHostName(const Target& target);

// True for the targets that run on this machine's own ports, one at a time.
inline bool IsLocal(const Target& target) {
    return target.Config.PortType != PORT_ETHERNET;
}
