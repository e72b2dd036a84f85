/*
 * Builds the Add Port dialog and fills its lists. The constructor lays out every control, binds
 * the events to member handlers, and either makes the windows at once or leaves that to
 * MakeControls on the first FillPortLists or ShowModal. FillLists empties all four port lists and
 * refills only the active tab's. The USB list uses the start-up walk once, and the Ethernet list
 * runs the search and keeps the addresses in found_, from which a pick fills the four fields. Each
 * field is normalised when the focus leaves it, and the AddPortView accessors map their enum
 * values to the controls.
 */
#include "window/add_port_form.h"

#include "app/device_names.h"
#include "net/discovery.h"
#include "ui/tab_order.h"

#include <cctype>
#include <cstdio>

TAddPortForm* AddPortForm = nullptr;

namespace {

// Given to TForm before any member control is built; ControlsInTabOrder goes with the SetTabOrder
// groups in MakeControls.
TFormArgs AddPortArgs(HWND mainForm) {
    TFormArgs args;
    args.ClassName = "TAddPortForm";
    args.Caption = "Add Port";
    args.ClientWidth = 320;
    args.ClientHeight = 217;
    args.Position = poMainFormCenter;
    args.Owner = mainForm;
    args.BoldControls = true;
    args.ControlsInTabOrder = true;
    return args;
}

// The number at the start of a text, as the C library's atoi reads it.
long long LeadingNumber(const std::string& text) {
    // Example: " -12abc" skips the space, takes the sign, reads 12 and returns -12; "abc" returns
    // 0.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Beyond any octet already; stop growing so nothing overflows.
        if (value < 1000000) {
            // Seven digits are kept at most: "99999999" gives 9999999, still far outside an octet.
            value = value * 10 + (text[i] - '0');
        }
    }
    return negative ? -value : value;
}

void FillList(TComboBox& list, const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        list.Items().Add(item);
    }
}

} // namespace

std::string NormalisedOctet(const std::string& text) {
    long long value = LeadingNumber(text);
    // Zero, negatives and 256 up all become "0": "300" gives "0" and " 12x" gives "12".
    if (value <= 0 || value >= 256) {
        return "0";
    }
    // At most "255" and its terminator are written.
    char out[8];
    std::snprintf(out, sizeof out, "%i", static_cast<int>(value));
    return out;
}

std::vector<Ipv4Address> TAddPortForm::DiscoverAddresses() {
    StartupNetwork();
    // Searches for 3 seconds on the all-ones broadcast address and returns how many interfaces
    // answered.
    int count = SearchNics(0xFFFFFFFFu, 3);
    std::vector<Ipv4Address> addresses;
    for (int i = 0; i < count; ++i) {
        FOUNDNIC found = {};
        // A found entry that cannot be read is skipped, so the result may be shorter than count.
        if (GetFoundNic(static_cast<unsigned>(i), &found) < 0) {
            continue;
        }
        addresses.push_back(Ipv4Address::FromNetworkOrder(found.Address));
    }
    return addresses;
}

// usbWalk is copied, so the caller's vector only needs to live through this call.
TAddPortForm::TAddPortForm(HWND mainForm, AddressSearch search,
                           const std::vector<std::string>* usbWalk, Controls controls)
    : TForm(AddPortArgs(mainForm)), PageControl1(*this, {8, 8, 304, 169}),
      TabSheet1(PageControl1, "COM"), TabSheet2(PageControl1, "LPT"),
      TabSheet3(PageControl1, "USB"), TabSheet4(PageControl1, "Ethernet"),
      Button1(*this, {152, 184, 75, 25}, "OK"), Button2(*this, {233, 184, 75, 25}, "Cancel"),
      ComboBox41(TabSheet4, {104, 48, 173, 21}), ComboBox11(TabSheet1, {104, 24, 173, 21}),
      ComboBox21(TabSheet2, {104, 24, 173, 21}), ComboBox31(TabSheet3, {104, 24, 173, 21}),
      ComboBox12(TabSheet1, {104, 67, 173, 21}), ComboBox13(TabSheet1, {104, 94, 173, 21}),
      Label1(TabSheet1, {32, 27, 24, 13}, "Port"), Label2(TabSheet2, {32, 27, 24, 13}, "Port"),
      Label3(TabSheet3, {32, 27, 24, 13}, "Port"),
      Label4(TabSheet4, {32, 27, 61, 13}, "IP Address"),
      Label5(TabSheet1, {32, 70, 35, 13}, "Speed"), Label6(TabSheet1, {32, 98, 34, 13}, "Parity"),
      Button3(TabSheet3, {221, 51, 56, 25}, "Find"), Button4(TabSheet4, {221, 75, 56, 25}, "Find"),
      Edit1(TabSheet4, {104, 24, 41, 21}, "192"), Edit2(TabSheet4, {147, 24, 41, 21}, "168"),
      Edit3(TabSheet4, {189, 24, 41, 21}, "192"), Edit4(TabSheet4, {232, 24, 41, 21}, "168"),
      search_(std::move(search)), usbWalked_(usbWalk != nullptr),
      usbWalk_(usbWalk ? *usbWalk : std::vector<std::string>()) {
    // Enter anywhere in the dialog is OK and Esc is Cancel, as users expect
    // of a dialog (a focused button still takes Enter for itself). These
    // and the design's tab are given before the windows are made.
    Button1.SetModalResult(mrOk);
    Button1.SetDefault(true);
    Button2.SetModalResult(mrCancel);
    Button2.SetCancel(true);
    // The USB tab is active at start, so the first filling lists USB ports.
    PageControl1.SetActivePage(&TabSheet3);

    PageControl1.OnChange = [this](TControl* s) { PageControl1Change(s); };
    Button3.OnClick = [this](TControl* s) { Button3Click(s); };
    Button4.OnClick = [this](TControl* s) { Button4Click(s); };
    ComboBox41.OnChange = [this](TControl* s) { ComboBox41Change(s); };
    Edit1.OnExit = [this](TControl* s) { Edit1Exit(s); };
    Edit2.OnExit = [this](TControl* s) { Edit2Exit(s); };
    Edit3.OnExit = [this](TControl* s) { Edit3Exit(s); };
    Edit4.OnExit = [this](TControl* s) { Edit4Exit(s); };

    // The controls wait (the form's arguments have them made in tab order)
    // until they are made here or at the first filling.
    if (controls == Controls::MadeNow) {
        MakeControls();
    }
}

void TAddPortForm::MakeControls() {
    // Both ShowModal and FillPortLists call this every time; only the first call makes anything.
    if (controlsMade_) {
        return;
    }
    controlsMade_ = true;
    SetTabOrder({&PageControl1, &Button1, &Button2});
    // Each list and field right after its label: a screen reader names a
    // control after the text before it. The four address fields are one
    // address under one label. The windows are made in this order.
    SetTabOrder({&Label1, &ComboBox11, &Label5, &ComboBox12, &Label6, &ComboBox13});
    SetTabOrder({&Label2, &ComboBox21});
    SetTabOrder({&Label3, &ComboBox31, &Button3});
    SetTabOrder({&Label4, &Edit1, &Edit2, &Edit3, &Edit4, &ComboBox41, &Button4});
    for (const char* speed : {"2400 bps", "4800 bps", "9600 bps", "19200 bps", "34800 bps",
                              "57600 bps", "115200 bps"}) {
        ComboBox12.Items().Add(speed);
    }
    // Starts at the third speed entry and the first parity entry.
    ComboBox12.SetItemIndex(2);
    for (const char* parity : {"Non", "Odd", "Even"}) {
        ComboBox13.Items().Add(parity);
    }
    ComboBox13.SetItemIndex(0);
    for (TEdit* field : {&Edit1, &Edit2, &Edit3, &Edit4}) {
        // Three characters hold any octet; NormalisedOctet still checks the value on exit.
        field->SetMaxLength(3);
    }
    DoCreate();
    // The filling that construction does.
    FillLists();
}

void TAddPortForm::FillPortLists() {
    MakeControls();
    FillLists();
}

void TAddPortForm::FillLists() {
    // Every list is emptied but only the active tab's is refilled, so each change of tab, and each
    // Find, walks or searches afresh for that tab.
    for (TComboBox* list : {&ComboBox11, &ComboBox21, &ComboBox31, &ComboBox41}) {
        list->Items().Clear();
    }
    TTabSheet* active = PageControl1.ActivePage();
    if (active == &TabSheet1) {
        FillList(ComboBox11, DosDeviceNames("COM"));
    }
    // Each list is set to its first entry whether or not it was refilled.
    ComboBox11.SetItemIndex(0);
    if (active == &TabSheet2) {
        FillList(ComboBox21, DosDeviceNames("LPT"));
    }
    ComboBox21.SetItemIndex(0);
    if (active == &TabSheet3) {
        FillList(ComboBox31, usbWalked_ ? usbWalk_ : UsbDriverDeviceNames());
    }
    // The start-up walk is dropped after the first filling whichever tab is active, so every later
    // filling walks again.
    usbWalked_ = false;
    usbWalk_.clear();
    ComboBox31.SetItemIndex(0);
    // Emptied along with ComboBox41 so the two stay item for item.
    found_.clear();
    if (active == &TabSheet4) {
        // With no search function the Ethernet list stays empty.
        found_ = search_ ? search_() : std::vector<Ipv4Address>();
        for (const Ipv4Address& address : found_) {
            ComboBox41.Items().Add(address.Dotted());
        }
        ComboBox41.SetItemIndex(0);
        // Copies the first found address into the fields; with none found, the index check there
        // leaves the fields unchanged.
        ComboBox41Change(&ComboBox41);
    }
    ComboBox41.SetItemIndex(0);
}

void TAddPortForm::PageControl1Change(TControl*) {
    FillPortLists();
}

void TAddPortForm::Button3Click(TControl*) {
    FillPortLists();
}

void TAddPortForm::Button4Click(TControl*) {
    FillPortLists();
}

void TAddPortForm::ComboBox41Change(TControl*) {
    const int picked = ComboBox41.ItemIndex();
    // picked is -1 when nothing is selected; an index past found_ is ignored as well.
    if (picked < 0 || picked >= static_cast<int>(found_.size())) {
        return;
    }
    TEdit* fields[] = {&Edit1, &Edit2, &Edit3, &Edit4};
    for (int i = 0; i < 4; ++i) {
        // Octet(i) goes to field i + 1, so Edit1 gets the first octet.
        fields[i]->SetText(std::to_string(found_[picked].Octet(i)));
    }
}

void TAddPortForm::NormaliseField(TEdit& field) {
    std::string text = NormalisedOctet(field.Text());
    // The text is only set when it differs: "007" becomes "7" and "abc" becomes "0".
    if (text != field.Text()) {
        field.SetText(text);
    }
}

void TAddPortForm::Edit1Exit(TControl*) {
    NormaliseField(Edit1);
}

void TAddPortForm::Edit2Exit(TControl*) {
    NormaliseField(Edit2);
}

void TAddPortForm::Edit3Exit(TControl*) {
    NormaliseField(Edit3);
}

void TAddPortForm::Edit4Exit(TControl*) {
    NormaliseField(Edit4);
}

AddPortTab TAddPortForm::ActiveTab() {
    TTabSheet* active = PageControl1.ActivePage();
    if (active == &TabSheet1) {
        return AddPortTab::Com;
    }
    if (active == &TabSheet2) {
        return AddPortTab::Lpt;
    }
    if (active == &TabSheet4) {
        return AddPortTab::Ethernet;
    }
    // Any other page, including none, counts as USB.
    return AddPortTab::Usb;
}

TComboBox& TAddPortForm::List(AddPortList list) {
    switch (list) {
    case AddPortList::ComboBox11:
        return ComboBox11;
    case AddPortList::ComboBox12:
        return ComboBox12;
    case AddPortList::ComboBox13:
        return ComboBox13;
    case AddPortList::ComboBox21:
        return ComboBox21;
    case AddPortList::ComboBox31:
        break;
    }
    // ComboBox31 is also the answer for any value outside the listed cases.
    return ComboBox31;
}

std::string TAddPortForm::SelectedText(AddPortList list) {
    return List(list).Text();
}

int TAddPortForm::SelectedIndex(AddPortList list) {
    return List(list).ItemIndex();
}

// Fields are numbered 1 to 4; any other number gives an empty string.
std::string TAddPortForm::EditText(int field) {
    switch (field) {
    case 1:
        return Edit1.Text();
    case 2:
        return Edit2.Text();
    case 3:
        return Edit3.Text();
    case 4:
        return Edit4.Text();
    }
    return std::string();
}
