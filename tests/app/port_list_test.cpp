/*
 * Tests PortList, which keeps PortEntries in step with the main view's port items, plus the
 * helpers that name COM, LPT and USB devices. AddPortEntry appends a named copy of a record, or,
 * for a name already listed in any letter case, reselects it and refreshes its speed and parity.
 * PortComboBoxChange enables or disables controls by item count, and AddButtonClick fills and
 * shows the Add Port dialog, turns its choice into an entry and ends in PortComboBoxChange.
 * AddUsbDriverPorts lists each present USB driver interface. Each test sets what the user left in
 * the plain-field views and reads what the logic did.
 */
#include "app/port_list.h"

#include "app/device_names.h"
#include "seam/dos_devices.h"
#include "tests/app/fake_add_port_view.h"
#include "tests/app/fake_main_view.h"
#include "tests/app/usb_enumeration_fake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

using ::testing::ElementsAre;

namespace {

class PortListTest : public ::testing::Test {
  protected:
    // Copies the working record and changes only the baud and parity codes, the two fields a
    // repeated name refreshes.
    PORTCONFIG Serial(int baud, int parity) {
        PORTCONFIG c = ports.CurrentPort;
        c.BaudRateCode = baud;
        c.ParityCode = parity;
        return c;
    }
    // The entry behind the selected item; valid only once something is selected, since Selected
    // starts at -1.
    const PORTCONFIG& Selected() { return ports.PortEntries[view.Selected]; }

    FakeMainView view;
    PortList ports{view};
};

TEST_F(PortListTest, StartsWithTheDefaultRecord) {
    const PORTCONFIG& c = ports.CurrentPort;
    EXPECT_EQ(0, c.PortType);
    EXPECT_EQ(1, c.DirectIo);
    EXPECT_EQ(4, c.BaudRateCode);
    EXPECT_EQ(8, c.ByteSize);
    EXPECT_EQ(0, c.ParityCode);
    EXPECT_EQ(0, c.StopBitsCode);
    EXPECT_EQ(0, c.FlowControl);
    EXPECT_THAT(c.IpAddress, ElementsAre(192, 168, 192, 168));
    EXPECT_EQ(0u, c.ReadTotalMultiplier);
    EXPECT_EQ(2000u, c.WriteTotalConstant);
    EXPECT_EQ(0, ports.ItemCount());
}

TEST_F(PortListTest, ANameAlreadyListedIsReselectedAndRefreshedOnly) {
    ports.AddPortEntry("COM3", Serial(3, 2));
    ports.AddPortEntry("LPT1", Serial(4, 0));
    PORTCONFIG again = Serial(7, 1);
    again.ComPort = 40;
    // com3 matches COM3 despite the case: no item is added, item 0 is reselected and only baud 7
    // and parity 1 are copied, so ComPort 40 is dropped.
    ports.AddPortEntry("com3", again);

    EXPECT_THAT(view.Items, ElementsAre("COM3", "LPT1"));
    EXPECT_EQ(0, view.Selected);
    EXPECT_EQ(7, Selected().BaudRateCode);
    EXPECT_EQ(1, Selected().ParityCode);
    EXPECT_EQ(0, Selected().ComPort) << "only speed and parity are refreshed";
}

TEST_F(PortListTest, AnEmptyNameAddsNothing) {
    ports.AddPortEntry("", ports.CurrentPort);
    EXPECT_EQ(0, ports.ItemCount());
    EXPECT_EQ(-1, view.Selected);
}

TEST_F(PortListTest, TheListEndsAt129Items) {
    for (int i = 0; i < 130; ++i)
        ports.AddPortEntry("10.0.0." + std::to_string(i), ports.CurrentPort);
    EXPECT_EQ(129, ports.ItemCount());
    EXPECT_EQ(129u, view.Items.size());
    EXPECT_EQ(128, view.Selected) << "the refused port does not move the selection";

    // A listed name is still found and refreshed when the list is full.
    ports.AddPortEntry("10.0.0.5", Serial(2, 2));
    EXPECT_EQ(5, view.Selected);
    EXPECT_EQ(2, Selected().BaudRateCode);
}

TEST_F(PortListTest, TheListSizeDecidesWhatCanBeUsed) {
    view.Name = "KV-X7310V";
    ports.PortComboBoxChange();
    // With no item these six are switched off in this order, while Add Port and Exit stay on.
    EXPECT_THAT(view.EnableOrder, ElementsAre(MainControl::RadioButton5, MainControl::RadioButton4,
                                              MainControl::RadioButton3, MainControl::PrintButton,
                                              MainControl::SetButton, MainControl::GetButton));
    for (MainControl c : view.EnableOrder)
        EXPECT_FALSE(view.Enabled[c]);
    EXPECT_TRUE(view.Enabled[MainControl::AddButton]);
    EXPECT_TRUE(view.Enabled[MainControl::ExitButton]);
    EXPECT_EQ("", view.Name);

    ports.AddPortEntry("COM1", ports.CurrentPort);
    ports.PortComboBoxChange();
    EXPECT_TRUE(view.AllEnabled(true));
}

TEST_F(PortListTest, UsbDevicesAreNumberedByReadableDetail) {
    // Member 1 has no readable detail, so members 0 and 2 become USB-000 and USB-001 with UsbPort
    // 0 and 1: numbering counts readable members, not member indexes.
    UsbEnumerationFake usb({true, false, true});
    ports.CurrentPort.BaudRateCode = 6; // other fields come from the working record
    ports.AddUsbDriverPorts();

    EXPECT_THAT(view.Items, ElementsAre("USB-000", "USB-001"));
    EXPECT_EQ(PORT_USB_DRIVER, ports.PortEntries[0].PortType);
    EXPECT_EQ(0, ports.PortEntries[0].UsbPort);
    EXPECT_EQ(1, ports.PortEntries[1].UsbPort);
    EXPECT_EQ(6, ports.PortEntries[1].BaudRateCode);
    EXPECT_EQ(1, view.Selected);
    EXPECT_TRUE(IsEqualGUID(maker_driver::kInterfaceClass, usb.LastClass()));
    EXPECT_EQ(DWORD(DIGCF_DEVICEINTERFACE | DIGCF_PRESENT), usb.LastFlags());
    EXPECT_EQ(4, usb.Enumerated()) << "stops at the first member that is not there";
    EXPECT_EQ(1, usb.ListsDestroyed());
}

TEST_F(PortListTest, UsbEnumerationStopsAfter127Members) {
    // With 200 present members enumeration stops at 127, so the last name is USB-126.
    UsbEnumerationFake usb(std::vector<bool>(200, true));
    ports.AddUsbDriverPorts();
    EXPECT_EQ(127, usb.Enumerated());
    EXPECT_EQ(127, ports.ItemCount());
    EXPECT_EQ("USB-126", view.Items.back());
}

TEST_F(PortListTest, NoUsbDeviceLeavesTheListEmpty) {
    UsbEnumerationFake usb({});
    ports.AddUsbDriverPorts();
    ports.PortComboBoxChange();
    EXPECT_EQ(0, ports.ItemCount());
    EXPECT_FALSE(view.Enabled[MainControl::GetButton]);
    EXPECT_EQ(1, usb.ListsDestroyed());
}

TEST_F(PortListTest, TheDialogsChoiceBecomesAnEntry) {
    struct Row {
        const char* what;
        AddPortTab tab;
        std::map<AddPortList, std::string> texts;
        std::map<AddPortList, int> indexes;
        std::vector<std::string> edits;
        std::string name;
        int type, comPort, baud, parity, lptPort, usbPort;
        std::vector<int> ip;
    };
    using L = AddPortList;
    // The choice maps by rule: COM3 gives ComPort 2 and COM12 gives 11 (number less one), LPT10
    // gives LptPort 9; speed index 2 gives baud code 3 and index 4 gives 5 (index plus one), the
    // parity index is kept as is; types run Com 0, Lpt 1, Usb 2, Ethernet 3; an Ethernet entry is
    // named by its dotted address.
    const Row rows[] = {
        {"COM3, 9600, even",
         AddPortTab::Com,
         {{L::ComboBox11, "COM3"}},
         {{L::ComboBox12, 2}, {L::ComboBox13, 2}},
         {},
         "COM3",
         0,
         2,
         3,
         2,
         0,
         0,
         {192, 168, 192, 168}},
        {"34800 bps item",
         AddPortTab::Com,
         {{L::ComboBox11, "COM12"}},
         {{L::ComboBox12, 4}, {L::ComboBox13, 1}},
         {},
         "COM12",
         0,
         11,
         5,
         1,
         0,
         0,
         {192, 168, 192, 168}},
        {"LPT10",
         AddPortTab::Lpt,
         {{L::ComboBox21, "LPT10"}},
         {},
         {},
         "LPT10",
         1,
         0,
         4,
         0,
         9,
         0,
         {192, 168, 192, 168}},
        {"USB",
         AddPortTab::Usb,
         {{L::ComboBox31, "USB-002"}},
         {{L::ComboBox31, 2}},
         {},
         "USB-002",
         2,
         0,
         4,
         0,
         0,
         2,
         {192, 168, 192, 168}},
        {"Ethernet",
         AddPortTab::Ethernet,
         {},
         {},
         {"10", "0", "0", "5"},
         "10.0.0.5",
         3,
         0,
         4,
         0,
         0,
         0,
         {10, 0, 0, 5}},
        {"octets up to 255",
         AddPortTab::Ethernet,
         {},
         {},
         {"255", "0", "0", "1"},
         "255.0.0.1",
         3,
         0,
         4,
         0,
         0,
         0,
         {255, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        // A fresh view and list for each row, so every row's entry is item 0.
        FakeMainView v;
        PortList list{v};
        FakeAddPortView dialog;
        dialog.Tab = r.tab;
        dialog.Texts = r.texts;
        dialog.Indexes = r.indexes;
        for (size_t i = 0; i < r.edits.size(); ++i)
            dialog.Edits[i] = r.edits[i];
        v.Name = "old name";
        list.AddButtonClick(dialog);

        SCOPED_TRACE(r.what);
        EXPECT_TRUE(dialog.ShownAfterFill);
        ASSERT_THAT(v.Items, ElementsAre(r.name));
        const PORTCONFIG& c = list.PortEntries[0];
        EXPECT_EQ(r.type, c.PortType);
        EXPECT_EQ(r.comPort, c.ComPort);
        EXPECT_EQ(r.baud, c.BaudRateCode);
        EXPECT_EQ(r.parity, c.ParityCode);
        EXPECT_EQ(r.lptPort, c.LptPort);
        EXPECT_EQ(r.usbPort, c.UsbPort);
        EXPECT_THAT(c.IpAddress, ElementsAre(r.ip[0], r.ip[1], r.ip[2], r.ip[3]));
        EXPECT_EQ(1, c.DirectIo);
        EXPECT_EQ("", v.Name) << "the dialog always ends in PortComboBoxChange";
        EXPECT_TRUE(v.Enabled[MainControl::GetButton]);
    }
}

TEST_F(PortListTest, AnAddressThatNamesNoPrinterIsRefused) {
    // Octets above 255 or below 0, an empty or hex field, and the all-zero and all-255 addresses
    // are each refused.
    const std::vector<std::string> refused[] = {
        {"300", "1", "2", "3"}, {"1", "2", "3", "256"},  {"10", "999", "0", "5"},
        {"-1", "2", "3", "4"},  {"0", "0", "0", "0"},    {"255", "255", "255", "255"},
        {"10", "", "0", "5"},   {"10", "0x1", "0", "5"},
    };
    for (const auto& edits : refused) {
        FakeAddPortView dialog;
        dialog.Tab = AddPortTab::Ethernet;
        for (int i = 0; i < 4; ++i)
            dialog.Edits[i] = edits[i];
        view.Name = "old name";
        ports.AddButtonClick(dialog);
        std::string address = edits[0] + "." + edits[1] + "." + edits[2] + "." + edits[3];
        EXPECT_TRUE(view.Items.empty()) << address;
        EXPECT_EQ(0, ports.ItemCount()) << address;
        EXPECT_EQ(edits[0], dialog.Edits[0]) << "the fields show what was refused";
        EXPECT_EQ(edits[3], dialog.Edits[3]) << address;
        EXPECT_EQ("", view.Name) << "the dialog still ends in PortComboBoxChange";
    }
}

TEST_F(PortListTest, AnItemTheListRefusesGetsNoEntry) {
    PORTCONFIG lpt = Serial(4, 0);
    lpt.PortType = PORT_PARALLEL;
    // The list refuses COM3, so no entry is kept for it; LPT1 then becomes item 0 and its entry
    // sits at index 0, in step with the items.
    view.AppendFails = true;
    ports.AddPortEntry("COM3", Serial(3, 2));
    view.AppendFails = false;
    ports.AddPortEntry("LPT1", lpt);

    EXPECT_THAT(view.Items, ElementsAre("LPT1"));
    ASSERT_EQ(1, ports.ItemCount());
    EXPECT_EQ("LPT1", ports.ItemName(0));
    // TakeSelectedEntry copies the selected item's entry into CurrentPort, shown here by the
    // parallel port type.
    ASSERT_TRUE(ports.TakeSelectedEntry());
    EXPECT_EQ(PORT_PARALLEL, ports.CurrentPort.PortType) << "the selected item's own entry";
}

TEST_F(PortListTest, ComAddedAgainAtAnotherSpeedRefreshesTheItem) {
    FakeAddPortView dialog;
    dialog.Tab = AddPortTab::Com;
    dialog.Texts[AddPortList::ComboBox11] = "COM3";
    dialog.Indexes = {{AddPortList::ComboBox12, 2}, {AddPortList::ComboBox13, 2}};
    ports.AddButtonClick(dialog);
    // The same name at speed index 6 refreshes item 0 to baud code 7 while ComPort stays 2.
    dialog.Indexes[AddPortList::ComboBox12] = 6;
    ports.AddButtonClick(dialog);
    EXPECT_THAT(view.Items, ElementsAre("COM3"));
    EXPECT_EQ(7, ports.PortEntries[0].BaudRateCode);
    EXPECT_EQ(2, ports.PortEntries[0].ComPort);
}

TEST_F(PortListTest, NothingIsAddedWithoutAChoice) {
    struct Row {
        const char* what;
        int result;
        AddPortTab tab;
        std::vector<std::string> edits;
    };
    const Row rows[] = {
        {"cancel", 2, AddPortTab::Ethernet, {"10", "0", "0", "5"}},
        {"empty COM list", 1, AddPortTab::Com, {}},
        {"empty LPT list", 1, AddPortTab::Lpt, {}},
        {"empty USB list", 1, AddPortTab::Usb, {}},
        {"a field that is no number", 1, AddPortTab::Ethernet, {"10", "", "0", "5"}},
    };
    for (const Row& r : rows) {
        FakeAddPortView dialog;
        dialog.Result = r.result;
        dialog.Tab = r.tab;
        for (size_t i = 0; i < r.edits.size(); ++i)
            dialog.Edits[i] = r.edits[i];
        view.Name = "old name";
        ports.AddButtonClick(dialog);
        EXPECT_EQ(0, ports.ItemCount()) << r.what;
        EXPECT_EQ("", view.Name) << r.what;
    }
}

TEST(DeviceNames, ComAndLptNamesComeFromDosDevices) {
    seam::Override<seam::DosDevices> dos;
    std::set<std::string> present = {"COM1", "COM3", "COM255", "LPT2"};
    DWORD sizeAsked = 0;
    // Answers only for the names in present, recording the buffer size asked for.
    dos->QueryDosDeviceA = [&](LPCSTR name, LPSTR target, DWORD size) -> DWORD {
        sizeAsked = size;
        if (!present.count(name))
            return 0;
        std::strcpy(target, "\\Device\\Serial0");
        return 17;
    };
    // Names come out in ascending number, and COM255 shows that probing reaches at least 255.
    EXPECT_THAT(DosDeviceNames("COM"), ElementsAre("COM1", "COM3", "COM255"));
    EXPECT_THAT(DosDeviceNames("LPT"), ElementsAre("LPT2"));
    EXPECT_EQ(4096u, sizeAsked);
}

TEST(DeviceNames, UsbNamesFollowTheDeviceNumbers) {
    UsbEnumerationFake usb({false, true, true});
    // Member 0 has no readable detail, so the names come from members 1 and 2, numbered from zero.
    EXPECT_THAT(UsbDriverDeviceNames(), ElementsAre("USB-000", "USB-001"));
    // The number is padded to three digits: 42 gives USB-042.
    EXPECT_EQ("USB-042", UsbPortName(42));
}

} // namespace
