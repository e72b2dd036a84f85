/*
 * Keeps the combo box items and their PORTCONFIG records in step: Names and PortEntries share the
 * item index that SelectedPortItem returns. Entries come from the USB walk at start-up and from
 * the Add Port dialog, both through AddPortEntry, each starting from a copy of CurrentPort.
 * TakeSelectedEntry copies the selected record back into CurrentPort, and PortComboBoxChange
 * follows every change to set the controls.
 */
#include "app/port_list.h"

#include "app/device_names.h"
#include "net/ipv4_address.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return std::wstring();
    // The first call measures the wide length, and the second fills a buffer of exactly that size.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

// The number after a three-letter prefix ("COM12" -> 12), as a decimal
// integer; no digits give 0.
int NumberAfterPrefix(const std::string& name) {
    // atoi reads the digits after the prefix, so "COM12" gives 12; a name of three letters or
    // fewer gives 0.
    return name.size() > 3 ? std::atoi(name.c_str() + 3) : 0;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // Example: "  12 " has first 2 and last 3, so substr(2, 2) is "12".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The dialog's rule: each field a decimal number 0 to 255, white space
// around it allowed and leading zeros read as decimal ("007" is 7, as the
// field check writes it once the focus leaves). The address must name one
// printer: neither 0.0.0.0 nor 255.255.255.255.
bool AddressFromFields(const std::string (&fields)[4], Ipv4Address* address) {
    const std::string dotted = Trimmed(fields[0]) + "." + Trimmed(fields[1]) + "." +
                               Trimmed(fields[2]) + "." + Trimmed(fields[3]);
    return ParseIpv4(dotted, LeadingZeros::Decimal, address) == AddressRefusal::None &&
           address->NamesOneHost();
}

} // namespace

PortList::PortList(MainView& view) : CurrentPort(DefaultPort()), view_(view) {
    std::memset(PortEntries, 0, sizeof PortEntries);
}

PORTCONFIG PortList::DefaultPort() {
    PORTCONFIG c;
    std::memset(&c, 0, sizeof c);
    c.PortType = PORT_SERIAL;
    c.DirectIo = 1;
    c.ComPort = 0;
    c.BaudRateCode = 4;
    c.ByteSize = 8;
    c.ParityCode = 0;
    c.StopBitsCode = 0;
    c.FlowControl = 0;
    c.LptPort = 0;
    c.UsbPort = 0;
    c.UsbChannel = 0;
    c.IpAddress[0] = 192;
    c.IpAddress[1] = 168;
    c.IpAddress[2] = 192;
    c.IpAddress[3] = 168;
    c.ReadTotalMultiplier = 0;
    c.ReadTotalConstant = 0;
    c.WriteTotalMultiplier = 0;
    c.WriteTotalConstant = 2000;
    return c;
}

int PortList::FindItem(const std::string& name) const {
    // Names compare as wide text in the user's locale with case ignored, so "com1" finds "COM1";
    // the first match wins.
    std::wstring wanted = Widen(name);
    for (int i = 0; i < ItemCount(); ++i) {
        std::wstring item = Widen(Names[i]);
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, item.c_str(),
                           static_cast<int>(item.size()), wanted.c_str(),
                           static_cast<int>(wanted.size())) == CSTR_EQUAL)
            return i;
    }
    return -1;
}

void PortList::AddPortEntry(const std::string& name, const PORTCONFIG& config) {
    if (name.empty())
        return;
    int found = FindItem(name);
    if (found >= 0) {
        view_.SelectPortItem(found);
        // Only the speed and parity codes change; the port number, type and address of the listed
        // entry stay.
        PortEntries[found].BaudRateCode = config.BaudRateCode;
        PortEntries[found].ParityCode = config.ParityCode;
        return;
    }
    // With the list full, a new name is dropped without notice.
    if (ItemCount() >= kMaxPortItems)
        return;
    // Taken before the append, this is the index the new item gets.
    int index = ItemCount();
    // An item the list refused gets no entry either: the entries are found
    // by the list's item index, so one without the other would make a
    // conversation run on another port.
    if (view_.AppendPortItem(name) < 0)
        return;
    Names.push_back(name);
    // kMaxPortItems stays below the 256-entry table, so the index always fits.
    PortEntries[index] = config;
    view_.SelectPortItem(index);
}

void PortList::PortComboBoxChange() {
    bool any = ItemCount() > 0;
    // Only the six conversation controls follow the list; Add, Exit and the list itself keep their
    // state.
    for (MainControl c :
         {MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3,
          MainControl::PrintButton, MainControl::SetButton, MainControl::GetButton})
        view_.SetControlEnabled(c, any);
    view_.SetNameCaption("");
}

void PortList::AddUsbDriverPorts() {
    usbWalk_.clear();
    for (int number : UsbDriverDeviceNumbers()) {
        // Each USB record starts from CurrentPort, so its other fields carry the start-up
        // settings.
        PORTCONFIG config = CurrentPort;
        config.PortType = PORT_USB_DRIVER;
        config.UsbPort = number;
        // The name is kept before adding, so the walk lists it even when the list already had it
        // or refused it.
        usbWalk_.push_back(UsbPortName(number));
        AddPortEntry(usbWalk_.back(), config);
    }
    // Set even when nothing was found, so UsbWalk then gives an empty list, not null.
    walked_ = true;
}

void PortList::AddButtonClick(AddPortView& dialog) {
    dialog.FillPortLists();
    int result = dialog.ShowModal();
    // Each tab overwrites only its own type's fields; the rest come from CurrentPort.
    PORTCONFIG config = CurrentPort;

    if (result == IDOK) {
        switch (dialog.ActiveTab()) {
        case AddPortTab::Com: {
            std::string name = dialog.SelectedText(AddPortList::ComboBox11);
            if (!name.empty()) {
                config.PortType = PORT_SERIAL;
                // The baud code is the list index plus one, so the first item gives code 1.
                config.BaudRateCode = dialog.SelectedIndex(AddPortList::ComboBox12) + 1;
                config.ParityCode = dialog.SelectedIndex(AddPortList::ComboBox13);
                // Zero-based: "COM3" gives port 2.
                config.ComPort = NumberAfterPrefix(name) - 1;
                AddPortEntry(name, config);
            }
            break;
        }
        case AddPortTab::Lpt: {
            std::string name = dialog.SelectedText(AddPortList::ComboBox21);
            if (!name.empty()) {
                config.PortType = PORT_PARALLEL;
                config.LptPort = NumberAfterPrefix(name) - 1;
                AddPortEntry(name, config);
            }
            break;
        }
        case AddPortTab::Usb:
            config.PortType = PORT_USB_DRIVER;
            config.UsbPort = dialog.SelectedIndex(AddPortList::ComboBox31);
            // An empty selection adds nothing, since AddPortEntry drops empty names.
            AddPortEntry(dialog.SelectedText(AddPortList::ComboBox31), config);
            break;
        case AddPortTab::Ethernet: {
            const std::string fields[4] = {dialog.EditText(1), dialog.EditText(2),
                                           dialog.EditText(3), dialog.EditText(4)};
            // Anything but four numbers 0..255 is no address and adds nothing;
            // the dialog's fields keep what was refused.
            Ipv4Address address;
            if (AddressFromFields(fields, &address)) {
                // Named as the fields read, which the field check has
                // normalised.
                const std::string name =
                    fields[0] + "." + fields[1] + "." + fields[2] + "." + fields[3];
                config.PortType = PORT_ETHERNET;
                address.CopyTo(config.IpAddress);
                AddPortEntry(name, config);
            }
            break;
        }
        }
    }
    // Runs after a cancel too, so the controls always match the list.
    PortComboBoxChange();
}

bool PortList::TakeSelectedEntry() {
    int index = view_.SelectedPortItem();
    // Checked against Names, so an index the view reports but the list never took reads no entry.
    if (index < 0 || index >= ItemCount())
        return false;
    CurrentPort = PortEntries[index];
    return true;
}
