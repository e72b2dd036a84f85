// Whether a library lies where only administrators can change it. This
// program runs elevated; a library that a user can replace, or plant a
// neighbour beside, would run with an administrator's rights.
#pragma once

#include <string>

namespace port_handler {

// True only when the file and every folder above it are owned by
// Administrators, SYSTEM or TrustedInstaller, and no other account may
// change the file or its folder, nor replace, rename or re-permission any
// folder above. A folder higher up may let others add entries (every
// drive's root lets users make folders): a new entry never changes what
// an existing path leads to. Anything that cannot be read counts as
// changeable.
bool OnlyAdministratorsCanChange(const std::wstring& file);

} // namespace port_handler
