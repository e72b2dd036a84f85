// Finds the interface path of one member of a device interface class: the
// lookup behind the maker's USB driver fallback, the USB printer class and
// the port list. SETUPAPI.DLL is reached through seam::SetupApi.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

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

// Walks the present members of the class in one device information list,
// from member 0 up to the first one missing or maxMembers: visit gets each
// member's index, Found or NoPath, and its path ("" unless Found).
void ForEachInterfacePath(const GUID& interfaceClass, DWORD maxMembers,
                          const std::function<void(DWORD, InterfaceLookup, const char*)>& visit);
