// Stops or starts one Windows service by name and waits until it gets there.
#pragma once

enum ServiceAction {
    ServiceStop,
    ServiceStart,
};

// 1 when the service ends in the requested state, 0 otherwise (not
// installed, no rights, stuck in a pending state for more than 20 s ...).
int ControlPortService(ServiceAction action, const char* name);

// The spooler and the maker's port services, in the order they are stopped.
extern const char* const kPortServices[5];
