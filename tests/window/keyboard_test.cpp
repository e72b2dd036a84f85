// Both windows by keyboard alone, as a technician without a mouse or a
// screen-reader user works them: the order Tab visits the controls, each list
// and field after its label, ports added through the Add Port dialog with key
// presses only, and a field left half typed when the user switches windows.
#include "tests/window/window_fixture.h"

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using ui_testing::WhenShown;
using ui_testing::WindowTest;

namespace {

class KeyboardTest : public WindowTest {
  protected:
    // Presses Tab (Shift+Tab with back) until the control has the focus, as
    // a person would; false when it never comes.
    bool TabTo(TControl& control, bool back = false) {
        for (int i = 0; i < 16 && !control.Focused(); ++i) {
            Press(VK_TAB, back ? std::initializer_list<int>{VK_SHIFT}
                               : std::initializer_list<int>{});
        }
        return control.Focused();
    }

    // From the main window: Tab to "Add Port" and Enter; inDialog runs once
    // the dialog is up. False when the dialog never came up.
    bool AddPortByKeys(const std::function<void()>& inDialog) {
        if (!TabTo(Main->AddButton)) {
            return false;
        }
        WhenShown when([&] { return Dialog->Handle(); }, inDialog);
        Press(VK_RETURN);
        return when.Ran() && !when.TimedOut();
    }

    // Alt+Tab is answered by the system, never seen by the program: another
    // window becomes the active one, later the dialog again.
    void AltTabAway() {
        other_ = CreateWindowExA(0, "STATIC", "another program", WS_POPUP | WS_VISIBLE, 0, 0, 80,
                                 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(other_);
        app_->ProcessMessages();
    }
    void AltTabBack(HWND window) {
        SetForegroundWindow(window);
        app_->ProcessMessages();
        DestroyWindow(other_);
        other_ = nullptr;
    }

    std::string Address() {
        TAddPortForm& d = *Dialog;
        return d.Edit1.Text() + "." + d.Edit2.Text() + "." + d.Edit3.Text() + "." + d.Edit4.Text();
    }

  private:
    HWND other_ = nullptr;
};

TEST_F(KeyboardTest, TabVisitsEveryControlOfTheMainWindowInReadingOrder) {
    Open({true});
    TMainForm& m = *Main;
    m.PortComboBox.SetFocus();
    // Each row is where the focus must be after one more Tab.
    TControl* order[] = {&m.AddButton, &m.RadioButton5, &m.GetButton,   &m.SetButton,
                         &m.PrintButton, &m.ExitButton, &m.PortComboBox};
    for (TControl* expected : order) {
        Press(VK_TAB);
        EXPECT_TRUE(expected->Focused()) << "after Tab, expected \"" << expected->Caption() << "\"";
    }
    for (int i = static_cast<int>(std::size(order)) - 2; i >= 0; --i) {
        Press(VK_TAB, {VK_SHIFT});
        EXPECT_TRUE(order[i]->Focused()) << "after Shift+Tab, expected \"" << order[i]->Caption()
                                         << "\"";
    }
}

TEST_F(KeyboardTest, TabVisitsTheTabsThenTheActivePageThenOkAndCancel) {
    Open();
    TAddPortForm& d = *Dialog;
    d.Show();
    // the page, the controls after the tabs in the order Tab visits them
    struct Row {
        TTabSheet* Page;
        std::vector<TControl*> Order;
    } rows[] = {
        {&d.TabSheet1, {&d.ComboBox11, &d.ComboBox12, &d.ComboBox13}},
        {&d.TabSheet2, {&d.ComboBox21}},
        {&d.TabSheet3, {&d.ComboBox31, &d.Button3}},
        {&d.TabSheet4, {&d.Edit1, &d.Edit2, &d.Edit3, &d.Edit4, &d.ComboBox41, &d.Button4}},
    };
    for (Row& row : rows) {
        std::string tab = row.Page->Caption();
        d.PageControl1.SetActivePage(row.Page);
        row.Order.insert(row.Order.end(), {&d.Button1, &d.Button2, &d.PageControl1.Tabs()});
        d.PageControl1.Tabs().SetFocus();
        for (TControl* expected : row.Order) {
            Press(VK_TAB);
            EXPECT_TRUE(expected->Focused())
                << tab << ": after Tab, expected \"" << expected->Caption() << "\"";
        }
    }
}

TEST_F(KeyboardTest, EachListAndFieldComesRightAfterItsLabel) {
    Open();
    TMainForm& m = *Main;
    TAddPortForm& d = *Dialog;
    // label, the control a screen reader names after it
    struct Row {
        TControl* Label;
        TControl* Control;
    } rows[] = {
        {&m.PortLabel, &m.PortComboBox}, {&d.Label1, &d.ComboBox11}, {&d.Label5, &d.ComboBox12},
        {&d.Label6, &d.ComboBox13},      {&d.Label2, &d.ComboBox21}, {&d.Label3, &d.ComboBox31},
        {&d.Label4, &d.Edit1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(GetWindow(rows[i].Control->Handle(), GW_HWNDPREV), rows[i].Label->Handle())
            << "row " << i << ": \"" << rows[i].Label->Caption() << "\" is not right before";
    }
}

// The name a screen reader gives a list or field, which has no caption of
// its own: the first static text before it in z-order, looked for no further
// back than a control that both starts a group and is a tab stop. "(none)"
// when there is none.
std::string NameByZOrder(HWND input) {
    for (HWND w = GetWindow(input, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        char kind[16] = {};
        GetClassNameA(w, kind, sizeof kind);
        if (lstrcmpiA(kind, "Static") == 0) {
            char text[64] = {};
            GetWindowTextA(w, text, sizeof text);
            return text;
        }
        LONG style = GetWindowLongA(w, GWL_STYLE);
        if ((style & (WS_GROUP | WS_TABSTOP)) == (WS_GROUP | WS_TABSTOP)) {
            break;
        }
    }
    return "(none)";
}

// Every list and field inside window.
std::vector<HWND> Inputs(HWND window) {
    std::vector<HWND> inputs;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char kind[16] = {};
        GetClassNameA(c, kind, sizeof kind);
        if (lstrcmpiA(kind, "ComboBox") == 0 || lstrcmpiA(kind, "Edit") == 0) {
            inputs.push_back(c);
        }
        std::vector<HWND> inner = Inputs(c);
        inputs.insert(inputs.end(), inner.begin(), inner.end());
    }
    return inputs;
}

// Both windows as a screen reader meets them: the main window shown, the
// Add Port dialog opened by its button and turned to each page in turn.
TEST_F(KeyboardTest, EveryListAndFieldIsNamedByTheTextBeforeItInZOrder) {
    Open({true});
    TMainForm& m = *Main;
    TAddPortForm& d = *Dialog;
    // the window or page (tab index, -1 for the main window), the list or
    // field, the name a screen reader gives it
    struct Row {
        int Tab;
        TControl* Input;
        const char* Name;
    } rows[] = {
        {-1, &m.PortComboBox, "Port"},
        {0, &d.ComboBox11, "Port"},
        {0, &d.ComboBox12, "Speed"},
        {0, &d.ComboBox13, "Parity"},
        {1, &d.ComboBox21, "Port"},
        {2, &d.ComboBox31, "Port"},
        // One address under one label; the list of found addresses fills
        // the same four fields.
        {3, &d.Edit1, "IP Address"},
        {3, &d.Edit2, "IP Address"},
        {3, &d.Edit3, "IP Address"},
        {3, &d.Edit4, "IP Address"},
        {3, &d.ComboBox41, "IP Address"},
    };
    auto expectNames = [&](int tab) {
        for (const Row& row : rows) {
            if (row.Tab == tab) {
                EXPECT_EQ(NameByZOrder(row.Input->Handle()), row.Name)
                    << "tab " << tab << ", the input at " << row.Input->Bounds().Left << ","
                    << row.Input->Bounds().Top;
            }
        }
    };
    expectNames(-1);
    WhenShown when([&] { return d.Handle(); },
                   [&] {
                       for (int tab = 0; tab < d.PageControl1.PageCount(); ++tab) {
                           ClickTab(tab);
                           expectNames(tab);
                       }
                       d.Close();
                   });
    Click(m.AddButton);
    EXPECT_TRUE(when.Ran() && !when.TimedOut());

    // Every list and field of both windows has its row.
    std::set<HWND> listed;
    for (const Row& row : rows) {
        listed.insert(row.Input->Handle());
    }
    for (HWND window : {m.Handle(), d.Handle()}) {
        for (HWND input : Inputs(window)) {
            EXPECT_TRUE(listed.count(input))
                << "a list or field named \"" << NameByZOrder(input) << "\" has no row";
        }
    }
}

TEST_F(KeyboardTest, PortsAreAddedWithKeysAlone) {
    Open();
    TMainForm& m = *Main;
    TAddPortForm& d = *Dialog;
    TControl& tabs = d.PageControl1.Tabs();
    // what is done in the dialog by keys, the item the port list shows after
    struct Row {
        const char* What;
        std::function<void()> Keys;
        const char* Item;
    } rows[] = {
        {"Ethernet: Right on the tabs, an address typed, Enter",
         [&] {
             EXPECT_TRUE(tabs.Focused()) << "the dialog opens on its tabs";
             Press(VK_RIGHT);
             EXPECT_EQ(d.ActiveTab(), AddPortTab::Ethernet);
             EXPECT_EQ(Searches, 1) << "the search a click on the tab runs";
             Press(VK_TAB);
             for (const char* octet : {"10", "1", "2"}) {
                 Type(octet);
                 Press(VK_TAB);
             }
             Type("3");
             Press(VK_RETURN);
         },
         "10.1.2.3"},
        {"COM: Ctrl+Tab, COM3 and 19200 bps picked with the arrows, Enter",
         [&] {
             Press(VK_TAB, {VK_CONTROL});
             EXPECT_EQ(d.ActiveTab(), AddPortTab::Com);
             EXPECT_TRUE(d.ComboBox11.Focused()) << "the new page's first control";
             EXPECT_EQ(DosQueries, 255) << "the COM list is filled as by a click";
             Press(VK_DOWN);
             Press(VK_TAB);
             Press(VK_DOWN);
             Press(VK_RETURN);
         },
         "COM3"},
        {"LPT: Shift+Tab back to the tabs, Right, Enter",
         [&] {
             EXPECT_TRUE(TabTo(tabs, true));
             Press(VK_RIGHT);
             EXPECT_EQ(d.ActiveTab(), AddPortTab::Lpt);
             Press(VK_RETURN);
         },
         "LPT1"},
        {"Ethernet again: Ctrl+Shift+Tab twice, Esc",
         [&] {
             Press(VK_TAB, {VK_CONTROL, VK_SHIFT});
             Press(VK_TAB, {VK_CONTROL, VK_SHIFT});
             EXPECT_EQ(d.ActiveTab(), AddPortTab::Ethernet);
             EXPECT_TRUE(d.Edit1.Focused());
             Press(VK_ESCAPE);
         },
         nullptr},
    };
    int items = 0;
    for (const Row& row : rows) {
        ASSERT_TRUE(AddPortByKeys(row.Keys)) << row.What;
        EXPECT_FALSE(IsWindowVisible(d.Handle())) << row.What;
        if (row.Item) {
            ++items;
            EXPECT_EQ(m.PortComboBox.Text(), row.Item) << row.What;
        }
        EXPECT_EQ(m.PortComboBox.Items().Count(), items) << row.What;
    }
    const PORTCONFIG& com3 = m.Logic.Ports.PortEntries[1];
    EXPECT_EQ(com3.ComPort, 2);
    EXPECT_EQ(com3.BaudRateCode, 4) << "\"19200 bps\"";
}

TEST_F(KeyboardTest, SwitchingWindowsLeavesAHalfTypedFieldAsTyped) {
    Open();
    TAddPortForm& d = *Dialog;
    // typed into the first field before Alt+Tab, typed after coming back,
    // the address that is added
    struct Row {
        const char* Before;
        const char* After;
        const char* Item;
    } rows[] = {
        {"\b", "250", "250.168.192.168"},
        {"00", "7", "7.168.192.168"},
    };
    d.PageControl1.SetActivePage(&d.TabSheet4);
    for (const Row& row : rows) {
        ASSERT_TRUE(AddPortByKeys([&] {
            ASSERT_TRUE(TabTo(d.Edit1));
            Type(row.Before);
            std::string typed = d.Edit1.Text();
            AltTabAway();
            EXPECT_NE(GetActiveWindow(), d.Handle());
            EXPECT_EQ(d.Edit1.Text(), typed) << "after Alt+Tab away";
            AltTabBack(d.Handle());
            EXPECT_TRUE(d.Edit1.Focused()) << "back on the field";
            EXPECT_EQ(d.Edit1.Text(), typed) << "after Alt+Tab back";
            Type(row.After);
            Press(VK_RETURN);
        })) << row.Before;
        EXPECT_EQ(Main->PortComboBox.Text(), row.Item);
    }
}

} // namespace
