// Get, Set and Print Test as the main window's buttons run them: on the
// selected port list entry, with every control locked during Set, and the
// outcome shown as the window shows it: the model ticked, the name in
// Label2, then one message box.
#pragma once

#include "app/conversations.h"
#include "app/main_view.h"
#include "app/outcome.h"
#include "app/port_list.h"

class ConversationButtons {
  public:
    ConversationButtons(MainView& view, PortList& ports)
        : talk_(view), view_(view), ports_(ports) {}

    void GetButtonClick();
    void SetButtonClick();
    void PrintButtonClick();

    // Sets the Enabled state of the nine controls Set locks, in fixed order.
    void EnableControls(bool enabled);

    // See Conversations::EndNow.
    void EndNow() { talk_.EndNow(); }

  private:
    // The selected entry taken into CurrentPort and the conversation run on
    // it; nothing selected is a port that would not open.
    template <typename Run> Outcome OnSelectedPort(Run run);
    // The model of the ticked radio button.
    int TickedModel();
    void Show(const Outcome& outcome);

    Conversations talk_;
    MainView& view_;
    PortList& ports_;
};
