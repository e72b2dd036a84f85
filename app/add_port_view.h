// What the port list needs of the Add Port dialog: refill, show, and the
// controls it reads after an OK.
#pragma once

#include <string>

enum class AddPortTab {
    Com,      // TabSheet1 "COM"
    Lpt,      // TabSheet2 "LPT"
    Usb,      // TabSheet3 "USB"
    Ethernet, // TabSheet4 "Ethernet"
};

enum class AddPortList {
    ComboBox11, // serial ports
    ComboBox12, // speed
    ComboBox13, // parity
    ComboBox21, // parallel ports
    ComboBox31, // USB devices
};

class AddPortView {
  public:
    virtual ~AddPortView() = default;

    virtual void FillPortLists() = 0;
    // Shows the dialog modally; 1 for OK, 2 for Cancel or the close box.
    virtual int ShowModal() = 0;

    virtual AddPortTab ActiveTab() = 0;
    // Text of the selected item, empty when nothing is selected.
    virtual std::string SelectedText(AddPortList list) = 0;
    // Item index of the selection, -1 when nothing is selected.
    virtual int SelectedIndex(AddPortList list) = 0;
    // Edit1 to Edit4 (field 1 to 4).
    virtual std::string EditText(int field) = 0;
};
