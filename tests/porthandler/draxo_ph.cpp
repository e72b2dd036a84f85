// A stand-in for the maker's port-handler library, built for the tests and
// loaded by the transport through the real LoadLibraryW and GetProcAddress.
// It serves ports by URI, answers the list and property requests, and
// echoes every sent block back through the registered callback from a
// thread of its own, as a printer answering on the port would. The
// DraxoTest* exports let a test set the ports and read the call journal.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

// The callback's arguments are an event code, the port, the data and its length; the value it
// returns is kept as lastResult.
typedef int32_t(WINAPI* ReceiveCallback)(int32_t, int32_t, const BYTE*, int32_t);

// Ioctl answers only these codes and fails every other code with kFailed. Every export returns 0
// for success.
constexpr int32_t kListPorts = 0x40070002;
constexpr int32_t kGetProperty = 0x4007000B;
constexpr int32_t kSetReceiveMode = 0x60050002;
constexpr int32_t kFailed = 1;

// A single State is created in DllMain on attach. Except wake, its fields are read and changed
// only while lock is held, through Held.
struct State {
    CRITICAL_SECTION lock;
    std::vector<std::wstring> ports{L"QRNPRT001", L"QRNPRT002"};
    std::map<std::wstring, std::wstring> properties; // "port/property" -> value
    std::vector<std::wstring> refused;
    int32_t lockResult = 0;
    // Open increments this before using it, so the first port number handed out is 101.
    int32_t nextPort = 100;
    std::map<int32_t, std::wstring> open; // port -> URI
    std::wstring journal;
    // The callback thread and what it is to deliver.
    ReceiveCallback callback = nullptr;
    int32_t callbackPort = 0;
    // SendReceive appends here until the delivery thread swaps the bytes out, so several sends
    // made before one wake-up arrive as one callback.
    std::vector<BYTE> pending;
    HANDLE thread = nullptr;
    HANDLE wake = nullptr;
    bool stop = false;
    // Callbacks that have returned, and the result of the last one.
    int32_t deliveries = 0;
    int32_t lastResult = 0;
};

State* state = nullptr;

class Held {
  public:
    Held() { EnterCriticalSection(&state->lock); }
    ~Held() { LeaveCriticalSection(&state->lock); }
};

// Entries are joined with "|", and no bar goes before the first entry.
void Note(const std::wstring& entry) {
    Held hold;
    if (!state->journal.empty())
        state->journal += L"|";
    state->journal += entry;
}

std::wstring Hex(int32_t value) {
    wchar_t text[16];
    // The value is formatted as unsigned uppercase hex without a prefix; for example kGetProperty
    // gives "4007000B".
    std::swprintf(text, 16, L"%X", static_cast<unsigned>(value));
    return text;
}

DWORD WINAPI Deliver(LPVOID) {
    for (;;) {
        WaitForSingleObject(state->wake, INFINITE);
        std::vector<BYTE> bytes;
        ReceiveCallback callback;
        int32_t port;
        {
            Held hold;
            if (state->stop)
                return 0;
            // The pending bytes and the callback are taken under the lock, but the callback runs
            // after the lock is released. This way other threads' calls are not held up while the
            // transport handles the data.
            bytes.swap(state->pending);
            callback = state->callback;
            port = state->callbackPort;
        }
        if (callback && !bytes.empty()) {
            int32_t result =
                callback(0x60002, port, bytes.data(), static_cast<int32_t>(bytes.size()));
            Held hold;
            ++state->deliveries;
            state->lastResult = result;
        }
    }
}

void StopDelivery() {
    HANDLE thread;
    {
        Held hold;
        thread = state->thread;
        // The thread handle is cleared under the lock, so a second StopDelivery finds nothing and
        // returns. The wait happens outside the lock because Deliver needs the lock to see stop.
        state->thread = nullptr;
        state->stop = true;
        state->callback = nullptr;
        state->pending.clear();
    }
    if (!thread)
        return;
    SetEvent(state->wake);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// The port name of a property URI: between "/KV/" and the closing "/".
std::wstring PropertyPort(const std::wstring& uri) {
    size_t kv = uri.find(L"/KV/");
    if (kv == std::wstring::npos || uri.empty() || uri.back() != L'/')
        return L"";
    size_t start = kv + 4;
    return uri.substr(start, uri.size() - 1 - start);
}

bool IsListUri(const std::wstring& uri) {
    return uri == L"pipe://KV" || (uri.size() > 4 && uri.compare(uri.size() - 4, 4, L"/KV/") == 0);
}

int32_t CopyOut(const std::wstring& text, void* out, int32_t outLength) {
    // The size includes the terminating null. With 2-byte wchar_t, a two-character value needs 6
    // bytes, and a smaller or null buffer fails.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (!out || bytes > static_cast<size_t>(outLength))
        return kFailed;
    std::memcpy(out, text.c_str(), bytes);
    return 0;
}

} // namespace

extern "C" {

int32_t WINAPI Open(const wchar_t* uri, int32_t* port) {
    Note(std::wstring(L"Open ") + uri);
    Held hold;
    // A refused URI fails before a number is taken, so refusals do not use up port numbers.
    for (const auto& refused : state->refused)
        if (refused == uri)
            return kFailed;
    *port = ++state->nextPort;
    state->open[*port] = uri;
    return 0;
}

int32_t WINAPI Close(int32_t port) {
    std::wstring uri;
    bool hadCallback;
    {
        Held hold;
        auto found = state->open.find(port);
        if (found == state->open.end())
            return kFailed;
        uri = found->second;
        state->open.erase(found);
        // Delivery stops only when the port being closed is the one that registered the callback.
        hadCallback = state->callbackPort == port;
    }
    Note(L"Close " + uri);
    // Closing the port ends its callback.
    if (hadCallback)
        StopDelivery();
    return 0;
}

int32_t WINAPI Lock(int32_t port, int32_t timeoutMs) {
    Note(L"Lock " + std::to_wstring(timeoutMs));
    Held hold;
    // An open port gets the configured lockResult, which is 0 unless a test changes it; an unknown
    // port fails.
    return state->open.count(port) ? state->lockResult : kFailed;
}

int32_t WINAPI Unlock(int32_t port) {
    Note(L"Unlock");
    return 0;
}

int32_t WINAPI SendReceive(int32_t port, const BYTE* data, int32_t length, int32_t* sent,
                           int32_t reserved, int32_t timeoutMs, BYTE* answer, int32_t answerLength,
                           int32_t* answerCount) {
    Note(L"SendReceive " + std::to_wstring(length) + L" " + std::to_wstring(timeoutMs));
    Held hold;
    if (answerCount)
        *answerCount = 0;
    // The answer buffer is never written; answerCount is only zeroed.
    if (!state->open.count(port) || length < 0) {
        if (sent)
            *sent = 0;
        return kFailed;
    }
    if (sent)
        *sent = length;
    // Bytes are echoed only when a callback is registered for this port; otherwise they are
    // reported as sent and dropped.
    if (state->callback && state->callbackPort == port) {
        state->pending.insert(state->pending.end(), data, data + length);
        SetEvent(state->wake);
    }
    return 0;
}

int32_t WINAPI Ioctl(int32_t port, int32_t code, const void* in, int32_t inLength, void* out,
                     int32_t outLength, int32_t* returned) {
    // For GetProperty the entry also carries the property name, and for SetReceiveMode it carries
    // the mode when exactly 4 bytes are given.
    std::wstring entry = L"Ioctl " + Hex(code) + L" " + std::to_wstring(inLength);
    if (code == kGetProperty && in)
        entry += L" " + std::wstring(static_cast<const wchar_t*>(in));
    if (code == kSetReceiveMode && in && inLength == 4)
        entry += L" " + std::to_wstring(*static_cast<const int32_t*>(in));
    Note(entry);
    Held hold;
    auto found = state->open.find(port);
    if (found == state->open.end())
        return kFailed;
    const std::wstring& uri = found->second;
    // SetReceiveMode succeeds on any open port and stores nothing.
    if (code == kSetReceiveMode)
        return 0;
    if (code == kListPorts) {
        if (!IsListUri(uri) || !out)
            return kFailed;
        // The list ends each name with a null and adds a final null. With 2-byte wchar_t, the two
        // default 9-character names need (10 + 10 + 1) * 2 = 42 bytes.
        std::vector<wchar_t> list;
        for (const auto& name : state->ports) {
            list.insert(list.end(), name.begin(), name.end());
            list.push_back(L'\0');
        }
        list.push_back(L'\0');
        if (list.size() * sizeof(wchar_t) > static_cast<size_t>(outLength))
            return kFailed;
        std::memcpy(out, list.data(), list.size() * sizeof(wchar_t));
        return 0;
    }
    if (code == kGetProperty && in) {
        // The key joins the port name taken from this port's URI with the requested property,
        // matching the keys DraxoTestSetProperty stores.
        std::wstring key = PropertyPort(uri) + L"/" + static_cast<const wchar_t*>(in);
        auto value = state->properties.find(key);
        if (value == state->properties.end())
            return kFailed;
        return CopyOut(value->second, out, outLength);
    }
    return kFailed;
}

int32_t WINAPI RegisterCallback(int32_t port, int32_t event, ReceiveCallback callback,
                                void* context) {
    Note(L"RegisterCallback " + Hex(event));
    Held hold;
    if (!state->open.count(port))
        return kFailed;
    state->callback = callback;
    state->callbackPort = port;
    // Clearing stop lets a callback registered again after StopDelivery work. A new thread starts
    // only when none is running; otherwise the running one is reused.
    state->stop = false;
    if (!state->thread)
        state->thread = CreateThread(nullptr, 0, Deliver, nullptr, 0, nullptr);
    return 0;
}

int32_t WINAPI UnRegisterCallback(int32_t port, int32_t event) {
    Note(L"UnRegisterCallback");
    return 0;
}

// Test controls. Port names are given as one text, separated by "|".
void WINAPI DraxoTestSetPorts(const wchar_t* names) {
    Held hold;
    state->ports.clear();
    std::wstring all = names;
    size_t start = 0;
    // Empty text leaves no ports, and a trailing bar adds no empty name. "a||b", though, gives an
    // empty name between "a" and "b".
    while (start < all.size()) {
        size_t bar = all.find(L'|', start);
        if (bar == std::wstring::npos)
            bar = all.size();
        state->ports.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
}

void WINAPI DraxoTestSetLockResult(int32_t result) {
    Held hold;
    state->lockResult = result;
}

void WINAPI DraxoTestSetProperty(const wchar_t* port, const wchar_t* property,
                                 const wchar_t* value) {
    Held hold;
    state->properties[std::wstring(port) + L"/" + property] = value;
}

void WINAPI DraxoTestRefuseUri(const wchar_t* uri) {
    Held hold;
    state->refused.push_back(uri);
}

// The callbacks that have returned so far; result gets the last one's result.
int32_t WINAPI DraxoTestDeliveries(int32_t* result) {
    Held hold;
    if (result)
        *result = state->lastResult;
    return state->deliveries;
}

// Copies the journal, entries separated by "|", and empties it. Returns
// the characters copied.
int32_t WINAPI DraxoTestJournal(wchar_t* out, int32_t size) {
    Held hold;
    // With no room for even the null, nothing is copied and the journal is kept.
    if (size <= 0)
        return 0;
    // At most size - 1 characters are copied before the null. The journal is then emptied, so any
    // longer tail is lost.
    size_t n = state->journal.size() < static_cast<size_t>(size - 1)
                   ? state->journal.size()
                   : static_cast<size_t>(size - 1);
    std::wmemcpy(out, state->journal.c_str(), n);
    out[n] = L'\0';
    state->journal.clear();
    return static_cast<int32_t>(n);
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        state = new State;
        InitializeCriticalSection(&state->lock);
        // Auto-reset, so each wait in Deliver takes one signal; a send made while a delivery is
        // running sets it again.
        state->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    } else if (reason == DLL_PROCESS_DETACH && state) {
        // A delivery thread still running cannot be waited for here (the
        // loader lock is held); the tests close their ports first.
        if (!state->thread) {
            // Cleanup runs only when no delivery thread is left; otherwise State is left in place.
            CloseHandle(state->wake);
            DeleteCriticalSection(&state->lock);
            delete state;
            state = nullptr;
        }
    }
    return TRUE;
}
