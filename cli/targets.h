// The printers a run is asked to reach, written as the window's port list
// names them: "10.0.0.5", "COM3" (optionally "COM3:9600,E"), "LPT1",
// "USB-000". Parsing is plain text work, so a target that cannot be
// understood is refused before any port is touched.
#pragma once

#include "port/portconfig.h"

#include <string>

struct Target {
    std::string Name; // as the port list would show it: "COM3", "10.0.0.5"
    PORTCONFIG Config;
    std::string Text; // as it was written: "COM3:9600,E"
};

// Fills target from text, starting its record from base; on false, error
// says why the text is no target.
bool ParseTarget(const std::string& text, const PORTCONFIG& base, Target* target,
                 std::string* error);

// True for the targets that run on this machine's own ports, one at a time.
inline bool IsLocal(const Target& target) {
    return target.Config.PortType != PORT_ETHERNET;
}
