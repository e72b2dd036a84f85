// Stops or starts one Windows service by name and waits until it gets there.
#pragma once

#include <windows.h>

enum ServiceAction {
    ServiceStop,
    ServiceStart,
};

// How long a service may take to get where it is asked to: more than 20 s
// counted in whole seconds, i.e. 21 s.
constexpr DWORD kServiceWaitMs = 21000;

// 1 when the service ends in the requested state, 0 otherwise (not
// installed, no rights, found stopping, starting or paused, stuck in a
// pending state for longer than limitMs ...). The service is opened with
// only the rights the action needs: its status, and stop or start.
int ControlPortService(ServiceAction action, const char* name, DWORD limitMs = kServiceWaitMs);

// The same over a connection to the service manager the caller holds (0
// when manager is null). A pass over several services connects once: each
// connection is a round trip to the manager, most of what a call costs for
// a service that is not installed, and start-up waits for five of them.
int ControlPortService(SC_HANDLE manager, ServiceAction action, const char* name,
                       DWORD limitMs = kServiceWaitMs);
// Null when the manager cannot be reached.
SC_HANDLE ConnectServiceManager();
void DisconnectServiceManager(SC_HANDLE manager);

// The spooler and the maker's port services, in the order they are stopped.
extern const char* const kPortServices[5];
