/*
 * Builds one of three library URIs into out, bounded by size: a port, the port list, or a port's
 * properties. It picks the local pipe form, or the TCP form with the address. An unknown kind
 * leaves out untouched.
 */
#include "porthandler/handler_uri.h"

#include <cwchar>

namespace port_handler {

void FormatUri(wchar_t* out, size_t size, UriKind kind, bool overTcp, const wchar_t* address,
               const wchar_t* name) {
    switch (kind) {
    case UriKind::Port:
        if (overTcp)
            std::swprintf(out, size, L"tcp://%ls/KV/%ls", address, name);
        else
            std::swprintf(out, size, L"pipe://KV/%ls", name);
        break;
    case UriKind::List:
        // The pipe list has no closing "/", the TCP one has.
        if (overTcp)
            std::swprintf(out, size, L"tcp://%ls/KV/", address);
        else
            std::swprintf(out, size, L"pipe://KV");
        break;
    case UriKind::Properties:
        if (overTcp)
            std::swprintf(out, size, L"tcp://%ls/KV/%ls/", address, name);
        else
            std::swprintf(out, size, L"pipe://KV/%ls/", name);
        break;
    }
}

} // namespace port_handler
