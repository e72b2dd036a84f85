// The URIs the port-handler library is asked with, formatted in one place:
// a port, the list of ports, and a port's properties, over a pipe on this
// machine or over TCP to an address.
#pragma once

#include <cstddef>

namespace port_handler {

enum class UriKind {
    Port,       // "pipe://KV/<name>", "tcp://<address>/KV/<name>"
    List,       // "pipe://KV", "tcp://<address>/KV/"
    Properties, // the port's URI followed by "/"
};

// address is used only over TCP; name not for a list.
void FormatUri(wchar_t* out, size_t size, UriKind kind, bool overTcp, const wchar_t* address,
               const wchar_t* name = L"");

} // namespace port_handler
