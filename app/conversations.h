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

  private:
    bool OpenConversation(int handle);
    bool WriteCommand(int handle, const BYTE* bytes, int length);
    void ShowError(const char* text);
    void ShowInformation(const char* text);
    void Drain(int handle, int reads);
    void ShowModelReply(const BYTE* reply);
    void ReadNameReply(int handle);
    void WaitWithProgress(int seconds);
    int SetSteps();

    MainView& view_;
    PortList& ports_;
    BYTE receive_[kReceiveBufferSize];
    int count_ = 0;
};
