#include "porthandler/kvph.h"

#include "port/class_wide.h"
#include "port/list_queue.h"
#include "port/locked.h"
#include "porthandler/handler_uri.h"
#include "porthandler/library_replies.h"

#include <atomic>
#include <cwchar>

using namespace port_handler;

namespace {

// The receive lock and queue exist once per class, made by the first object
// and deleted by the last; the callback finds the object through `current`.
TClassWide<TPortHandlerQueue> receiveSide;
std::atomic<TKVPH*> current{nullptr};
constexpr size_t kUriSize = 160;
} // namespace

TPortHandlerQueue::TPortHandlerQueue() {
    InitializeCriticalSection(&Lock);
}

TPortHandlerQueue::~TPortHandlerQueue() {
    DeleteCriticalSection(&Lock);
}

TKVPH::TKVPH(int handle) : TWorkerlessTransport(handle, PORT_PORT_HANDLER), received_(receiveSide) {
    current = this;
}

// The library is the maker's code and runs with this program's rights, so
// it is loaded only once a port-handler port is used, never at start-up
// where no port list entry has asked for it. Tried once per transport.
void TKVPH::LoadLibraryOnce() {
    if (loadTried_)
        return;
    loadTried_ = true;
    library_ = LoadPortHandlerLibrary();
    entries_ = TakeEntryPoints(library_);
}

TKVPH::~TKVPH() {
    Close();
    if (library_)
        FreeLibrary(library_);
    TKVPH* self = this;
    current.compare_exchange_strong(self, nullptr);
}

void TKVPH::PortUri(wchar_t* out, size_t size, const wchar_t* name) const {
    FormatUri(out, size, UriKind::Port, useTcp_ != 0, address_, name);
}

int TKVPH::Open() {
    LoadLibraryOnce();
    if (lookUpAtOpen_ && HasOpenAndLock()) {
        lookUpAtOpen_ = false;
        LookUpPortName();
    }
    if (!HasOpenAndLock()) {
        port_ = 0;
        return 0;
    }
    if (port_ != 0)
        return 1;
    wchar_t uri[kUriSize];
    PortUri(uri, kUriSize, portName_);
    int32_t port = 0;
    if (entries_.Open(uri, &port) != 0) {
        port_ = 0;
        return 0;
    }
    port_ = port;
    if (entries_.Lock(port_, kLockTimeoutMs) != 0) {
        Close();
        return 0;
    }
    if (entries_.RegisterCallback)
        entries_.RegisterCallback(port_, kReceiveEvent, Received, nullptr);
    if (entries_.Ioctl) {
        int32_t mode = 2;
        entries_.Ioctl(port_, kSetReceiveMode, &mode, sizeof mode, nullptr, 0, nullptr);
    }
    open_ = 1;
    return 1;
}

int TKVPH::Write(int tag, const BYTE* data, int length, int* written) {
    if (written)
        *written = 0;
    // A closed port is not handed to the library at all.
    if (!open_ || port_ == 0 || !entries_.SendReceive || length <= 0 || !data)
        return 0;
    uint32_t timeout = static_cast<uint32_t>(length) * writePerByte_ + writeConstant_;
    BYTE answer[256] = {};
    int32_t answerCount = 0;
    static_assert(sizeof(int) == sizeof(int32_t), "the library counts in 32 bits");
    return entries_.SendReceive(port_, data, length, reinterpret_cast<int32_t*>(written), 0,
                                static_cast<int32_t>(timeout), answer, 0, &answerCount) == 0
               ? 1
               : 0;
}

int TKVPH::Read(BYTE* buffer, int length, int* got) {
    int taken = 0;
    bool lost = false;
    if (length > 0 && buffer) {
        Locked hold(received_->Lock);
        // Bytes were refused since the last read: this read reports the gap
        // and takes nothing; those queued before it follow.
        lost = received_->Lost;
        received_->Lost = false;
        if (!lost)
            taken = received_->Queue.Take(buffer, length);
    }
    if (got)
        *got = taken;
    return length > 0 && buffer && !lost ? 1 : 0;
}

int TKVPH::Close() {
    if (!entries_.Close || !entries_.Unlock) {
        open_ = 0;
        port_ = 0;
        return 0;
    }
    if (port_ == 0) {
        open_ = 0;
        return 1;
    }
    entries_.Unlock(port_);
    int32_t result = entries_.Close(port_);
    port_ = 0;
    open_ = 0;
    // Emptied once the library has let go of the port, so that nothing it
    // delivered late reaches the next conversation.
    ClearReceive();
    return result == 0 ? 1 : 0;
}

int32_t WINAPI TKVPH::Received(int32_t, int32_t, const BYTE* data, int32_t count) {
    TKVPH* transport = current;
    if (!transport)
        return 0;
    bool refused = false;
    if (data && count > 0) {
        Locked hold(transport->received_->Lock);
        // The library gives no way to make it wait, and unread bytes must
        // not grow without end: past the bound what it delivers is refused,
        // with a nonzero result, and the next Read fails.
        refused = transport->received_->Queue.GetByteCount() >= kReceiveQueueBound;
        if (refused)
            transport->received_->Lost = true;
        else
            transport->received_->Queue.Append(0, data, count);
    }
    transport->NotifyReceived();
    return refused ? 1 : 0;
}

int TKVPH::GetReceivedCount() {
    Locked hold(received_->Lock);
    return received_->Queue.GetByteCount();
}

void TKVPH::ClearReceive() {
    Locked hold(received_->Lock);
    received_->Queue.Clear();
    received_->Lost = false;
}

int TKVPH::SetSendBlockSize(int size) {
    sendBlockSize_ = size;
    return 1;
}

int TKVPH::SetReceiveBlockSize(int size) {
    receiveBlockSize_ = size;
    return 1;
}

int TKVPH::SetConfig(const PORTCONFIG* config) {
    // Before the library is needed the record is only kept: a missing
    // library shows at the first Open.
    if (!config || (loadTried_ && !HasOpenAndLock()))
        return 0;
    portNumber_ = config->ComPort;
    writePerByte_ = config->WriteTotalMultiplier;
    writeConstant_ = config->WriteTotalConstant;
    const uint8_t* ip = config->IpAddress;
    bool noAddress = (ip[0] == 192 && ip[1] == 168 && ip[2] == 192 && ip[3] == 168) ||
                     (ip[0] == 0 && ip[1] == 0 && ip[2] == 0 && ip[3] == 0);
    useTcp_ = noAddress ? 0 : 1;
    if (useTcp_)
        std::swprintf(address_, kAddressSize, L"%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    lookUpAtOpen_ = false;
    if (config->DirectIo == 1) {
        std::swprintf(portName_, kPortNameSize, L"QRNPRT%03d", portNumber_);
        return 1;
    }
    if (loadTried_)
        LookUpPortName();
    else
        lookUpAtOpen_ = true; // the list is the library's: asked at Open
    return 1;
}

// The port name is the listed name at the position of the port number. A
// name too long for the port name is not cut (that would name another port):
// the name stays as it was.
void TKVPH::LookUpPortName() {
    wchar_t listUri[kUriSize];
    FormatUri(listUri, kUriSize, UriKind::List, useTcp_ != 0, address_);
    int32_t list = 0;
    if (entries_.Open(listUri, &list) != 0)
        return;
    Reply names;
    if (AskPortList(entries_, list, names)) {
        ForEachListed(names, [this](int position, const wchar_t* name) {
            if (position != portNumber_)
                return true;
            size_t length = std::wcslen(name);
            if (length < kPortNameSize)
                std::wmemcpy(portName_, name, length + 1);
            return false;
        });
    }
    if (entries_.Close)
        entries_.Close(list);
}
