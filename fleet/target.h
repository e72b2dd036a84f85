// What a run aims at: one printer, named as the window's port list names
// it, with the port record a conversation with it starts from.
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

// True for the targets that run on this machine's own ports, one at a time.
inline bool IsLocal(const Target& target) {
    return target.Config.PortType != PORT_ETHERNET;
}
