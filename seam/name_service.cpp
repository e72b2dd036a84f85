/*
 * Gives name lookups two real sources: the text of the system's hosts file and a DNS query for an
 * IPv4 address. The DNS functions are loaded from the system folder once and kept, and one shared
 * instance, built on first use, serves every caller.
 */
#include "seam/name_service.h"

#include "seam/library_search.h"

#include <windns.h>

#include <cstring>
#include <vector>

namespace seam {

namespace {

// Wine's ntdll exports wine_get_version; the Windows one does not.
bool RunsUnderWine() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring HostsPath() {
    if (RunsUnderWine())
        return L"\\\\?\\unix\\etc\\hosts";
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    return std::wstring(folder, length) + L"\\drivers\\etc\\hosts";
}

// A hosts file is small; one that is not is read only this far.
constexpr DWORD kHostsLimit = 1 << 20;

std::string ReadHostsFile() {
    const std::wstring path = HostsPath();
    if (path.empty())
        return std::string();
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    // A single read of at most 1 MiB; a larger file is cut there, and a failed read gives an empty
    // text, as a missing file does.
    std::vector<char> bytes(kHostsLimit);
    DWORD got = 0;
    const BOOL read = ::ReadFile(file, bytes.data(), kHostsLimit, &got, nullptr);
    ::CloseHandle(file);
    return read ? std::string(bytes.data(), got) : std::string();
}

using QueryFn = DNS_STATUS(WINAPI*)(PCWSTR, WORD, DWORD, PIP4_ARRAY, PDNS_RECORD*, PVOID*);
using FreeFn = VOID(WINAPI*)(PDNS_RECORD, DNS_FREE_TYPE);

// From the system folder when first asked for, never by the loader's search
// beside the program.
template <class Fn> Fn FromDnsApi(const char* name) {
    HMODULE module = LoadSystemLibrary("DNSAPI.DLL");
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                  : nullptr;
}

bool QueryIPv4(const std::wstring& name, DWORD options, uint8_t address[4]) {
    static const auto query = FromDnsApi<QueryFn>("DnsQuery_W");
    static const auto release = FromDnsApi<FreeFn>("DnsRecordListFree");
    PDNS_RECORD records = nullptr;
    // Any nonzero status, or a function that did not load, counts as not found.
    if (!query || !release ||
        query(name.c_str(), DNS_TYPE_A, options, nullptr, &records, nullptr) != 0)
        return false;
    bool found = false;
    for (PDNS_RECORD r = records; r && !found; r = r->pNext) {
        // Only A records of the answer section count; the first one wins, and other records such
        // as CNAMEs are skipped.
        if (r->wType == DNS_TYPE_A && r->Flags.S.Section == DnsSectionAnswer) {
            std::memcpy(address, &r->Data.A.IpAddress, 4); // network order: a.b.c.d
            found = true;
        }
    }
    // The record list is freed whether or not an address was found.
    if (records)
        release(records, DnsFreeRecordList);
    return found;
}

} // namespace

NameService NameService::Real() {
    NameService n;
    n.HostsFile = [] { return ReadHostsFile(); };
    n.QueryA = [](const std::wstring& name, DWORD options, uint8_t address[4]) {
        return QueryIPv4(name, options, address);
    };
    return n;
}

NameService& NameService::Current() {
    static NameService current = Real();
    return current;
}

} // namespace seam
