// The Add Port dialog through its real controls: its lists on each tab, the
// address fields and their check, and the copy of a found address.
#include "tests/window/window_fixture.h"

using ui_testing::WindowTest;

namespace {

// Each test starts with the dialog built, opened and shown.
class AddPortDialogTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        Open();
        Dialog->Show();
    }
    // Copies a combo box's items in order so that whole lists can be compared.
    std::vector<std::string> Items(TComboBox& list) {
        std::vector<std::string> items;
        for (int i = 0; i < list.Items().Count(); ++i) {
            items.push_back(list.Items()[i]);
        }
        return items;
    }
};

// The USB tab is active first and its list needs no DOS queries, hence 0. Each address field is
// limited to 3 characters and starts with the default address.
TEST_F(AddPortDialogTest, StartsOnTheUsbTabWithTheDesignedLists) {
    TAddPortForm& d = *Dialog;
    EXPECT_EQ(d.Caption(), "Add Port");
    EXPECT_EQ(d.ClientWidth(), 320);
    EXPECT_EQ(d.ClientHeight(), 217);
    EXPECT_EQ(d.ActiveTab(), AddPortTab::Usb);
    EXPECT_EQ(Items(d.ComboBox12),
              (std::vector<std::string>{"2400 bps", "4800 bps", "9600 bps", "19200 bps",
                                        "34800 bps", "57600 bps", "115200 bps"}));
    EXPECT_EQ(d.ComboBox12.Text(), "9600 bps");
    EXPECT_EQ(Items(d.ComboBox13), (std::vector<std::string>{"Non", "Odd", "Even"}));
    EXPECT_EQ(d.ComboBox13.ItemIndex(), 0);
    EXPECT_EQ(DosQueries, 0) << "only the active tab's list is filled";
    const char* tabs[] = {"COM", "LPT", "USB", "Ethernet"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.PageControl1.Page(i)->Caption(), tabs[i]);
    }
    for (TEdit* field : {&d.Edit1, &d.Edit2, &d.Edit3, &d.Edit4}) {
        EXPECT_EQ(SendMessageA(field->Handle(), EM_GETLIMITTEXT, 0, 0), 3);
    }
    EXPECT_EQ(d.Edit1.Text() + "." + d.Edit2.Text() + "." + d.Edit3.Text() + "." + d.Edit4.Text(),
              "192.168.192.168");
    TBounds ok = d.Button1.Bounds();
    EXPECT_EQ(ok.Left, 152);
    EXPECT_EQ(ok.Top, 184);
    TBounds field = d.Edit3.Bounds();
    EXPECT_EQ(field.Left, 189);
    EXPECT_EQ(field.Top, 24);
}

// Opening the COM tab makes 255 DOS queries. Leaving a tab empties its list, and returning refills
// it, which picks up COM7 added in between.
TEST_F(AddPortDialogTest, SwitchingTabsRefillsOnlyTheNewTabsList) {
    TAddPortForm& d = *Dialog;
    ClickTab(0);
    EXPECT_EQ(Items(d.ComboBox11), (std::vector<std::string>{"COM1", "COM3"}));
    EXPECT_EQ(d.ComboBox11.Text(), "COM1");
    EXPECT_EQ(DosQueries, 255);

    DosNames.insert("COM7");
    ClickTab(1);
    EXPECT_TRUE(Items(d.ComboBox11).empty()) << "the COM list is emptied";
    EXPECT_EQ(Items(d.ComboBox21), (std::vector<std::string>{"LPT1"}));

    ClickTab(0);
    EXPECT_EQ(Items(d.ComboBox11), (std::vector<std::string>{"COM1", "COM3", "COM7"}));
    EXPECT_TRUE(Items(d.ComboBox21).empty());
}

// A field is checked only when focus leaves it. Values above 255, negative values and empty text
// become 0, leading zeros and spaces are dropped, and digits before a stray character are kept.
// Tab always moves focus on to Edit3.
TEST_F(AddPortDialogTest, AddressFieldsHoldANumberFrom0To255OnceLeft) {
    TAddPortForm& d = *Dialog;
    ClickTab(3);
    // typed into Edit2, what it holds after Tab
    struct Row {
        const char* Typed;
        const char* After;
    } rows[] = {
        {"300", "0"}, {"007", "7"}, {"", "0"},     {"255", "255"},
        {"256", "0"}, {"-5", "0"},  {" 12", "12"}, {"1x", "1"},
    };
    for (const Row& row : rows) {
        d.Edit2.SetFocus();
        d.Edit2.SetText("");
        Type(row.Typed);
        Press(VK_TAB);
        EXPECT_EQ(d.Edit2.Text(), row.After) << "typed \"" << row.Typed << "\"";
        EXPECT_EQ(GetFocus(), d.Edit3.Handle());
    }
}

// The first visit to the tab runs one search; with no answers the list stays empty and the fields
// keep their values. Button4 searches again and copies the first found address into the four
// fields. Moving the selection down copies the next address.
TEST_F(AddPortDialogTest, PickingAFoundAddressFillsTheFields) {
    TAddPortForm& d = *Dialog;
    Found = {};
    ClickTab(3);
    EXPECT_EQ(Searches, 1);
    EXPECT_EQ(d.ComboBox41.Items().Count(), 0);
    EXPECT_EQ(d.Edit1.Text() + "." + d.Edit4.Text(), "192.168") << "no answer keeps the fields";

    Found = {{10, 1, 2, 3}, {127, 0, 0, 2}};
    Click(d.Button4);
    EXPECT_EQ(Searches, 2);
    EXPECT_EQ(d.ComboBox41.Text(), "10.1.2.3");
    EXPECT_EQ(d.Edit1.Text() + "." + d.Edit2.Text() + "." + d.Edit3.Text() + "." + d.Edit4.Text(),
              "10.1.2.3");

    d.ComboBox41.SetFocus();
    Press(VK_DOWN);
    EXPECT_EQ(d.Edit1.Text() + "." + d.Edit2.Text() + "." + d.Edit3.Text() + "." + d.Edit4.Text(),
              "127.0.0.2");
}

} // namespace
