// The transport for a printer reached through the maker's port-handler
// library: ports served by URI, locked for this caller, written with the
// library's send call; the printer's bytes arrive through a callback on the
// library's own thread and wait in the receive queue until read.
#pragma once

#include "port/class_wide.h"
#include "port/workerless_transport.h"
#include "port/list_queue.h"
#include "porthandler/port_handler_library.h"

#include <cstdio>

// The class's receive queue and its lock.
struct TPortHandlerQueue {
    TPortHandlerQueue();
    ~TPortHandlerQueue();
    TPortHandlerQueue(const TPortHandlerQueue&) = delete;
    TPortHandlerQueue& operator=(const TPortHandlerQueue&) = delete;
    // Guards Queue and Lost.
    CRITICAL_SECTION Lock;
    // Appended to by the library's own thread (the receive callback), taken
    // from and cleared by the caller's thread (Read, ClearReceive, Close);
    // all under Lock.
    TListQueue Queue;
    // Set under Lock by the callback's thread when it had to refuse bytes at
    // the bound; read and cleared under Lock by the caller's thread, whose
    // next Read then fails, so that the gap in the stream is never silent.
    bool Lost = false;
};

class TKVPH : public TWorkerlessTransport {
  public:
    explicit TKVPH(int handle);
    ~TKVPH() override;
    TKVPH(const TKVPH&) = delete;
    TKVPH& operator=(const TKVPH&) = delete;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SendDeviceControl() override { return 0; }
    int GetDeviceInfo(void* info) override; // writes the port listing
    int IsOpen() override { return open_; }
    int GetHandle() override { return port_; }
    int SetConfig(const PORTCONFIG* config) override;
    int GetSendBlockSize() override { return sendBlockSize_; }
    int SetSendBlockSize(int size) override;
    int GetReceivedCount() override;
    void ClearReceive() override;
    int GetReceiveBlockSize() override { return receiveBlockSize_; }
    int SetReceiveBlockSize(int size) override;

    // The listing GetDeviceInfo writes to standard output.
    int WritePortListing(FILE* out);
    // "pipe://KV/" + name, or "tcp://" + address + "/KV/" + name.
    void PortUri(wchar_t* out, size_t size, const wchar_t* name) const;
    const wchar_t* PortName() const { return portName_; }
    bool HasLibrary() const { return library_ != nullptr; }
    // Loads the library if no earlier call tried to; Open does this first.
    void LoadLibraryOnce();

    static constexpr size_t kPortNameSize = 32;
    static constexpr size_t kAddressSize = 64;

  private:
    static int32_t WINAPI Received(int32_t event, int32_t port, const BYTE* data, int32_t count);
    bool HasOpenAndLock() const { return entries_.Open && entries_.Lock; }
    void LookUpPortName();
    void WriteListedPorts(FILE* out, const wchar_t* listUri, bool overTcp);
    void WriteProperties(FILE* out, const wchar_t* name, bool overTcp);
    bool GetProperty(int32_t port, const wchar_t* property, wchar_t* value);

    wchar_t portName_[kPortNameSize] = L"QRNPRT001";
    uint32_t writePerByte_ = 0;
    uint32_t writeConstant_ = 2000;
    wchar_t address_[kAddressSize] = L"";
    int useTcp_ = 0;
    int open_ = 0;
    bool loadTried_ = false;
    bool lookUpAtOpen_ = false;
    HMODULE library_ = nullptr;
    port_handler::EntryPoints entries_;
    int32_t port_ = 0;
    int portNumber_ = 1;
    int sendBlockSize_ = 0;
    int receiveBlockSize_ = 0;
    TClassShare<TPortHandlerQueue> received_;
};
