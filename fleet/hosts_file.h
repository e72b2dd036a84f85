// The hosts file, read by the tool itself: the one source of names besides
// DNS that it takes. Plain C++: the file is text anyone with the rights
// may have edited.
#pragma once

#include <cstdint>
#include <string>

// The IPv4 address the hosts file text gives name (as a name or an alias of
// a line, letters in either case), the first such line's. False when none
// does. Lines with IPv6 addresses, comments from '#' and malformed lines are
// passed over.
bool FindInHostsFile(const std::string& text, const std::string& name, uint8_t address[4]);
