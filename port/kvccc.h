// The abstract transport: one class per way of reaching the printer, all
// driven through these 25 operations in this slot order.
#pragma once

#include "port/portconfig.h"

#include <cstdint>

typedef unsigned char BYTE;

// Concrete transports implement the 24 pure operations; the base keeps only the handle, the port
// type and the four notification hooks, which the Notify methods call with Handle.
class TKVCCC {
  public:
    // Each hook is a plain function pointer, null until a caller sets it, so a Notify call with no
    // hook set does nothing.
    typedef void (*OpenedHook)(int handle);
    typedef void (*ClosedHook)(int handle);
    typedef void (*SentHook)(int handle, int tag, int count, int complete);
    // available is what GetReceivedCount returns at the moment NotifyReceived runs.
    typedef void (*ReceivedHook)(int handle, int available);

    TKVCCC(int handle, int portType) : Handle(handle), PortType(portType) {}
    // Virtual so that deleting through a TKVCCC pointer, as the flat port table does, runs the
    // concrete transport's destructor.
    virtual ~TKVCCC() {} // slot 0

    // The slot numbers count the virtual functions in declaration order, the destructor first;
    // inserting or moving one renumbers every slot after it.
    virtual int Open() = 0;                                                     // 1
    virtual int Write(int tag, const BYTE* data, int length, int* written) = 0; // 2
    virtual int Read(BYTE* buffer, int length, int* got) = 0;                   // 3
    virtual int Close() = 0;                                                    // 4
    virtual int SendDeviceControl() = 0;                                        // 5
    virtual int GetDeviceInfo(void* info) = 0;                                  // 6
    // The Notify methods compare IsOpen with 1, so a transport must report an open port as exactly
    // 1 for those hooks to fire.
    virtual int IsOpen() = 0;                                                   // 7
    virtual int IsReady() = 0;                                                  // 8
    virtual int GetHandle() = 0;                                                // 9
    virtual int SetConfig(const PORTCONFIG* config) = 0;                        // 10
    virtual void SetDirectMode(int direct) = 0;                                 // 11
    virtual int GetSendPending() = 0;                                           // 12
    virtual void ClearSend() = 0;                                               // 13
    virtual void ResumeSend() = 0;                                              // 14
    virtual void SuspendSend() = 0;                                             // 15
    virtual int GetSendBlockSize() = 0;                                         // 16
    virtual int SetSendBlockSize(int size) = 0;                                 // 17
    virtual int GetReceivedCount() = 0;                                         // 18
    virtual void ClearReceive() = 0;                                            // 19
    virtual void ResumeReceive() = 0;                                           // 20
    virtual void SuspendReceive() = 0;                                          // 21
    virtual int GetReceiveBlockSize() = 0;                                      // 22
    virtual int SetReceiveBlockSize(int size) = 0;                              // 23
    virtual int SetFlowControlBypass(int on) = 0;                               // 24

    int GetPortType() const { return PortType; }
    void NotifyOpened();
    void NotifyClosed();
    void NotifySent(int tag, int count, int complete);
    void NotifyReceived();

    int Handle;
    int PortType;
    OpenedHook OnOpened = nullptr;
    ClosedHook OnClosed = nullptr;
    SentHook OnSent = nullptr;
    ReceivedHook OnReceived = nullptr;
};

// Limits shared by the worker transports.
constexpr int kDefaultSendBlockSize = 1024;
constexpr int kMaxSendBlockSize = 65536;
constexpr int kMaxReceiveBlockSize = 65540;
constexpr int kSendQueueLimit = 4096;
