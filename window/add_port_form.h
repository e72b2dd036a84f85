// The Add Port dialog: one tab each for serial, parallel, USB and Ethernet
// ports, each with the list of what was found, and four address fields on
// the Ethernet tab. It only gathers a choice; the main window reads it after
// an OK. Made once and reused, so its tab and selections persist.
#pragma once

#include "app/add_port_view.h"
#include "net/ipv4_address.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/page_control.h"

#include <functional>
#include <string>
#include <vector>

class TAddPortForm : public TForm, public AddPortView {
  public:
    // The addresses of the printers' network interfaces that answer a
    // search; the Ethernet tab's list. Tests replace it.
    using AddressSearch = std::function<std::vector<Ipv4Address>()>;

    // When the dialog's controls (its pages, their contents, OK and
    // Cancel) get their windows: with the dialog, or at the first filling of
    // the lists (the main window's, just before the first opening), so that
    // a start-up spends nothing on controls nobody sees yet. Either way the
    // dialog is the same once it is filled.
    enum class Controls { MadeNow, MadeWhenFirstFilled };

    // usbWalk: the USB port names a walk of this start-up found (the port
    // list's), which the first filling lists instead of walking again; null
    // for a walk of the dialog's own.
    explicit TAddPortForm(HWND mainForm, AddressSearch search = DiscoverAddresses,
                          const std::vector<std::string>* usbWalk = nullptr,
                          Controls controls = Controls::MadeNow);

    TPageControl PageControl1;
    TTabSheet TabSheet1;
    TTabSheet TabSheet2;
    TTabSheet TabSheet3;
    TTabSheet TabSheet4;
    TButton Button1;
    TButton Button2;
    TComboBox ComboBox41;
    TComboBox ComboBox11;
    TComboBox ComboBox21;
    TComboBox ComboBox31;
    TComboBox ComboBox12;
    TComboBox ComboBox13;
    TLabel Label1;
    TLabel Label2;
    TLabel Label3;
    TLabel Label4;
    TLabel Label5;
    TLabel Label6;
    TButton Button3;
    TButton Button4;
    TEdit Edit1;
    TEdit Edit2;
    TEdit Edit3;
    TEdit Edit4;

    void PageControl1Change(TControl* sender);
    void Button3Click(TControl* sender);
    void Button4Click(TControl* sender);
    void ComboBox41Change(TControl* sender);
    void Edit1Exit(TControl* sender);
    void Edit2Exit(TControl* sender);
    void Edit3Exit(TControl* sender);
    void Edit4Exit(TControl* sender);

    // AddPortView
    void FillPortLists() override;
    int ShowModal() override {
        MakeControls();
        return TForm::ShowModal();
    }
    AddPortTab ActiveTab() override;
    std::string SelectedText(AddPortList list) override;
    int SelectedIndex(AddPortList list) override;
    std::string EditText(int field) override;

    // One broadcast search on the local network, 3 seconds.
    static std::vector<Ipv4Address> DiscoverAddresses();

    // The dialog's controls have their windows.
    bool ControlsMade() const { return controlsMade_; }

  private:
    // Makes the dialog's controls and fills the lists as construction does,
    // once.
    void MakeControls();
    void FillLists();
    TComboBox& List(AddPortList list);
    void NormaliseField(TEdit& field);

    AddressSearch search_;
    // What ComboBox41 lists, item by item: a pick fills the fields from the
    // address itself, never from its text.
    std::vector<Ipv4Address> found_;
    // Taken by the first filling, then gone.
    bool usbWalked_;
    std::vector<std::string> usbWalk_;
    bool controlsMade_ = false;
};

extern TAddPortForm* AddPortForm;

// What a field holds once the focus has left it: its leading decimal number
// (white space and a sign allowed, no digits read as 0) when it is 1 to 255,
// else "0".
std::string NormalisedOctet(const std::string& text);
