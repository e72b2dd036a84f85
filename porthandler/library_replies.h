// The library's replies to list and property requests: UTF-16 text in a
// 1024-byte output, names ending in a zero and a list ending with an empty
// name.
#pragma once

#include "porthandler/port_handler_library.h"

#include <cwchar>

namespace port_handler {

// One character more than the library may fill, always zero, so an
// unterminated reply still ends inside the buffer.
struct Reply {
    static constexpr size_t kChars = kListSize / sizeof(wchar_t);
    wchar_t Text[kChars + 1] = {};
};

// Calls visit(position, name) for each listed name in order, until visit
// returns false.
template <class Visit> void ForEachListed(const Reply& list, Visit visit) {
    size_t at = 0;
    int position = 0;
    while (at < Reply::kChars && list.Text[at]) {
        const wchar_t* name = list.Text + at;
        if (!visit(position++, name))
            return;
        at += std::wcslen(name) + 1;
    }
}

inline bool AskPortList(const EntryPoints& entries, int32_t port, Reply& list) {
    if (!entries.Ioctl)
        return false;
    BYTE input[512] = {}; // a zeroed buffer of input length 0
    return entries.Ioctl(port, kListPorts, input, 0, list.Text, kListSize, nullptr) == 0;
}

} // namespace port_handler
