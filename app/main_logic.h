// Everything the main window does apart from drawing: its start-up and exit
// work, the port list and the conversations. The window's handlers delegate
// here.
#pragma once

#include "app/add_port_view.h"
#include "app/conversation_buttons.h"
#include "app/exclusive_access.h"
#include "app/install_transports.h"
#include "app/main_view.h"
#include "app/port_list.h"

#include <functional>

class MainLogic {
  public:
    explicit MainLogic(MainView& view) : Ports(view), Talk(view, Ports), view_(view) {}

    // Construction: stop the services, defaults, port library and the six
    // transports, the USB ports, the enabled states. Whatever it had taken
    // when it throws is given back by the destructor.
    void Construct();
    // Destruction: the transports 5..0, the port library, then the services
    // start-up stopped are started again, the spooler first. Runs once, however often called;
    // the destructor runs it too.
    void Destroy();

    void PortComboBoxChange() { Ports.PortComboBoxChange(); }
    void AddButtonClick(AddPortView& dialog) { Ports.AddButtonClick(dialog); }
    void GetButtonClick() { Talk.GetButtonClick(); }
    void SetButtonClick() { Talk.SetButtonClick(); }
    void PrintButtonClick() { Talk.PrintButtonClick(); }
    void EnableControls(bool enabled) { Talk.EnableControls(enabled); }

    PortList Ports;
    ConversationButtons Talk;
    // Installs the transport makers before the transports are created; tests
    // put their own scripted transports in its place.
    std::function<void()> InstallMakers = InstallTransports;
    // Whether start-up stops the spooler and the port services (and exit
    // starts them again). A run that reaches printers only over the network
    // has no local port to keep for itself and leaves them alone.
    bool ControlServices = true;

  private:
    MainView& view_;
    ExclusiveAccess access_;
};
