// Finds the interface path of one member of a device interface class: the
// lookup behind the maker's USB driver fallback, the USB printer class and
// the port list. SETUPAPI.DLL is reached through seam::SetupApi.
#pragma once

#include <windows.h>

#include <cstddef>

enum class InterfaceLookup {
    NoMember, // the class has no present interface with this member index
    NoPath,   // the member exists but its interface path could not be read
    Found,
};

// Copies the member's interface path into out, always terminated. A path
// that does not fit counts as unreadable: a cut path would name another
// device. Releases the device information list on every way out.
InterfaceLookup FindInterfacePath(const GUID& interfaceClass, DWORD memberIndex, char* out,
                                  size_t size);
