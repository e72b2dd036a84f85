// The three conversations with the printer behind Get, Set and Print Test.
// Each runs to its end on the calling (user-interface) thread, closes the port
// on every path and ends with one message box.
#pragma once

#include "app/main_view.h"
#include "app/port_list.h"
#include "app/reply_reader.h"

class Conversations {
  public:
    Conversations(MainView& view, PortList& ports) : view_(view), ports_(ports) {}

    // Sets the per-type timeouts in CurrentPort and configures handles 0..5.
    void ApplyPortTimeouts();

    void GetButtonClick();
    void SetButtonClick();
    void PrintButtonClick();

    // Sets the Enabled state of the nine controls Set locks, in fixed order.
    void EnableControls(bool enabled);

    // The wait of Set with the port closed: 75 s over Ethernet, else 35 s.
    static int SetWaitSeconds(int portType);

    // The reply reader on the current port, for the conversations' own use.
    int ReadResponse(BYTE* buffer, int* count);

    // Ends a running conversation where it stands, from a message handled
    // inside it (the end of the session): its port is closed now, its
    // waits end, and it shows no message on the way out.
    void EndNow();

    // Blocks handed to a port so far: while it stands still, no byte of a
    // conversation has reached its printer.
    int BlocksOffered() const { return blocksOffered_; }

  private:
    // The opening all three share: the selected entry, the timeouts, then
    // OpenAndIdentify. Returns the open handle, or -1 once the failure has
    // been shown.
    int OpenSelectedPrinter();
    // Open, drain, Identify and its check. Shows the failure message itself;
    // on true the port is open.
    bool OpenAndIdentify(int handle);
    // Writes one command; on failure closes the port and shows the message.
    bool Send(int handle, const BYTE* bytes, int length);
    // The close after commands that get no reply; false (message shown)
    // when the transport could not send them all.
    bool CloseAfterSending(int handle);
    // Set's read-back reply, skipping status blocks within a time limit;
    // on false the port is closed and the message shown.
    bool ReadBackModel(int handle);
    void Drain(int handle, int reads);
    void CloseAndShowError(int handle, const char* text);
    void ShowError(const char* text);
    void ShowInformation(const char* text);
    void TickModel(BYTE digit);
    void ReadNameInto(int handle);
    void WaitWithProgress(int seconds);
    void RunSet();

    MainView& view_;
    PortList& ports_;
    BYTE receive_[kReceiveBufferSize] = {};
    int count_ = 0;
    int blocksOffered_ = 0;
    bool ended_ = false; // by EndNow, for good
};
