// The ports offered in PortComboBox, one PORTCONFIG record behind each item,
// and the working record that conversations and new entries start from.
#pragma once

#include "app/add_port_view.h"
#include "app/main_view.h"
#include "port/portconfig.h"

#include <string>
#include <vector>

constexpr int kPortEntryTableSize = 256;
// Appending stops once more than 128 items exist, so the list ends at 129.
constexpr int kMaxPortItems = 129;

class PortList {
  public:
    explicit PortList(MainView& view);

    // The start-up record: serial, direct mode, 19200 baud, 8 data bits, no
    // parity, one stop bit, DTR/DSR handshaking, 192.168.192.168.
    static PORTCONFIG DefaultPort();

    // Adds the item, or on a name already listed (case ignored) selects it and
    // refreshes only its speed and parity codes. The view's change event is
    // not raised; callers call PortComboBoxChange.
    void AddPortEntry(const std::string& name, const PORTCONFIG& config);

    // Enables the conversation controls when the list has items, disables
    // them otherwise, and clears the printer name.
    void PortComboBoxChange();

    // Adds one "USB-%03d" entry per device of the maker's USB driver.
    void AddUsbDriverPorts();
    // The names that walk of the USB devices found, for the Add Port dialog
    // made in the same start-up to list without a walk of its own; null when
    // no walk ran.
    const std::vector<std::string>* UsbWalk() const { return walked_ ? &usbWalk_ : nullptr; }

    // Runs the Add Port dialog and turns an OK into an entry.
    void AddButtonClick(AddPortView& dialog);

    // Copies the selected entry into CurrentPort; false when nothing is
    // selected (then CurrentPort is left as it was).
    bool TakeSelectedEntry();

    int ItemCount() const { return static_cast<int>(Names.size()); }
    const std::string& ItemName(int index) const { return Names[index]; }

    PORTCONFIG CurrentPort;
    PORTCONFIG PortEntries[kPortEntryTableSize];

  private:
    int FindItem(const std::string& name) const;

    MainView& view_;
    std::vector<std::string> Names;
    bool walked_ = false;
    std::vector<std::string> usbWalk_;
};
