#include "app/port_list.h"

#include "app/device_names.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

// The number after a three-letter prefix ("COM12" -> 12), as a decimal
// integer; no digits give 0.
int NumberAfterPrefix(const std::string& name) {
    return name.size() > 3 ? std::atoi(name.c_str() + 3) : 0;
}

// A decimal integer field of the dialog; false when it holds no number.
bool ParseField(const std::string& text, int* value) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Four octets 0..255 that can name one printer: neither the unspecified
// address 0.0.0.0 nor the broadcast address 255.255.255.255.
bool IsPrinterAddress(const int (&octets)[4]) {
    bool allZero = true, allOnes = true;
    for (int octet : octets) {
        if (octet < 0 || octet > 255)
            return false;
        allZero = allZero && octet == 0;
        allOnes = allOnes && octet == 255;
    }
    return !allZero && !allOnes;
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
        PortEntries[found].BaudRateCode = config.BaudRateCode;
        PortEntries[found].ParityCode = config.ParityCode;
        return;
    }
    if (ItemCount() >= kMaxPortItems)
        return;
    int index = ItemCount();
    // An item the list refused gets no entry either: the entries are found
    // by the list's item index, so one without the other would make a
    // conversation run on another port.
    if (view_.AppendPortItem(name) < 0)
        return;
    Names.push_back(name);
    PortEntries[index] = config;
    view_.SelectPortItem(index);
}

void PortList::PortComboBoxChange() {
    bool any = ItemCount() > 0;
    for (MainControl c :
         {MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3,
          MainControl::PrintButton, MainControl::SetButton, MainControl::GetButton})
        view_.SetControlEnabled(c, any);
    view_.SetNameCaption("");
}

void PortList::AddUsbDriverPorts() {
    usbWalk_.clear();
    for (int number : UsbDriverDeviceNumbers()) {
        PORTCONFIG config = CurrentPort;
        config.PortType = PORT_USB_DRIVER;
        config.UsbPort = number;
        usbWalk_.push_back(UsbPortName(number));
        AddPortEntry(usbWalk_.back(), config);
    }
    walked_ = true;
}

void PortList::AddButtonClick(AddPortView& dialog) {
    dialog.FillPortLists();
    int result = dialog.ShowModal();
    PORTCONFIG config = CurrentPort;

    if (result == IDOK) {
        switch (dialog.ActiveTab()) {
        case AddPortTab::Com: {
            std::string name = dialog.SelectedText(AddPortList::ComboBox11);
            if (!name.empty()) {
                config.PortType = PORT_SERIAL;
                config.BaudRateCode = dialog.SelectedIndex(AddPortList::ComboBox12) + 1;
                config.ParityCode = dialog.SelectedIndex(AddPortList::ComboBox13);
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
            AddPortEntry(dialog.SelectedText(AddPortList::ComboBox31), config);
            break;
        case AddPortTab::Ethernet: {
            std::string name;
            int octets[4];
            bool numbers = true;
            for (int field = 1; field <= 4; ++field) {
                std::string text = dialog.EditText(field);
                numbers = numbers && ParseField(text, &octets[field - 1]);
                name += (field > 1 ? "." : "") + text;
            }
            // Anything but four numbers 0..255 is no address and adds nothing;
            // the dialog's fields keep what was refused.
            if (numbers && IsPrinterAddress(octets)) {
                config.PortType = PORT_ETHERNET;
                for (int i = 0; i < 4; ++i)
                    config.IpAddress[i] = static_cast<uint8_t>(octets[i]);
                AddPortEntry(name, config);
            }
            break;
        }
        }
    }
    PortComboBoxChange();
}

bool PortList::TakeSelectedEntry() {
    int index = view_.SelectedPortItem();
    if (index < 0 || index >= ItemCount())
        return false;
    CurrentPort = PortEntries[index];
    return true;
}
