// Both windows made once: while they are built, each control of the toolkit
// is sent its font once at most and is never moved in z-order, having been
// made where Tab finds it. Counted with a hook on the messages sent to the
// thread's windows.
#include "tests/ui/control_table.h"
#include "tests/window/window_fixture.h"

#include <map>
#include <string>

using ui_testing::WindowTest;

namespace {

struct Sent {
    int Fonts = 0;
    int ZOrderMoves = 0;
};

std::map<HWND, Sent>* gSent = nullptr;

LRESULT CALLBACK CountSent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && gSent) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == WM_SETFONT) {
            ++(*gSent)[message->hwnd].Fonts;
        } else if (message->message == WM_WINDOWPOSCHANGING) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(message->lParam);
            if (!(pos->flags & SWP_NOZORDER)) {
                ++(*gSent)[message->hwnd].ZOrderMoves;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Counts what is sent to each window while it lives.
class SentCounter {
  public:
    SentCounter() {
        gSent = &sent_;
        hook_ = SetWindowsHookExA(WH_CALLWNDPROC, CountSent, nullptr, GetCurrentThreadId());
    }
    ~SentCounter() {
        if (hook_) {
            UnhookWindowsHookEx(hook_);
        }
        gSent = nullptr;
    }
    bool Hooked() const { return hook_ != nullptr; }
    Sent To(HWND window) const {
        auto found = sent_.find(window);
        return found == sent_.end() ? Sent() : found->second;
    }

  private:
    std::map<HWND, Sent> sent_;
    HHOOK hook_ = nullptr;
};

// Every window of the toolkit inside window, named by class and text.
void ToolkitWindows(HWND window, std::map<HWND, std::string>& found) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (TControl::FromHandle(c)) {
            char kind[64] = {}, text[64] = {};
            GetClassNameA(c, kind, sizeof kind);
            GetWindowTextA(c, text, sizeof text);
            found[c] = std::string(kind) + " \"" + text + "\"";
        }
        ToolkitWindows(c, found);
    }
}

TEST_F(WindowTest, EachControlIsSentItsFontOnceAndNeverMovedInZOrderWhileMade) {
    // what the machine has: the USB devices start-up finds
    struct Row {
        const char* What;
        std::vector<bool> Usb;
    } rows[] = {
        {"two USB devices", {true, true}},
        {"no USB device", {}},
    };
    for (const Row& row : rows) {
        DestroyWindows();
        SentCounter counter;
        ASSERT_TRUE(counter.Hooked());
        Make(row.Usb);
        std::map<HWND, std::string> controls;
        ToolkitWindows(Main->Handle(), controls);
        ToolkitWindows(Dialog->Handle(), controls);
        ASSERT_GT(controls.size(), 40u) << row.What;
        for (const auto& control : controls) {
            Sent sent = counter.To(control.first);
            EXPECT_LE(sent.Fonts, 1) << row.What << ": " << control.second;
            EXPECT_EQ(sent.ZOrderMoves, 0) << row.What << ": " << control.second;
        }
    }
}

} // namespace

TEST_F(WindowTest, TheDialogMadeAtStartUpListsTheUsbDevicesThePortListsWalkFound) {
    // readable USB devices; the names both lists hold
    struct Row {
        std::vector<bool> Usb;
        std::vector<std::string> Names;
    } rows[] = {
        {{true, false, true}, {"USB-000", "USB-001"}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        DestroyWindows();
        Make(row.Usb);
        std::vector<std::string> listed;
        for (int i = 0; i < Dialog->ComboBox31.Items().Count(); ++i) {
            listed.push_back(Dialog->ComboBox31.Items()[i]);
        }
        EXPECT_EQ(listed, row.Names);
        EXPECT_EQ(Main->PortComboBox.Items().Count(), static_cast<int>(row.Names.size()));
        EXPECT_EQ(Usb->ListsDestroyed(), 1) << "one walk for both windows";
        Dialog->FillPortLists();
        EXPECT_EQ(Usb->ListsDestroyed(), 2) << "an opening walks anew";
    }
}

// The program's dialog makes its controls (its pages, their contents, OK and
// Cancel) at its first opening, not at start-up. What the user sees at that
// opening is the dialog made whole at start-up, control for control: the
// same controls, texts, places, fonts, states, items and z-order.
TEST_F(WindowTest, ADialogWhoseControlsWaitLooksTheSameAtItsFirstOpening) {
    // when the controls are made; whether they have windows before the
    // dialog is first opened
    struct Row {
        const char* What;
        TAddPortForm::Controls Controls;
        bool MadeBefore;
    } rows[] = {
        {"made with the dialog", TAddPortForm::Controls::MadeNow, true},
        {"made at the first opening", TAddPortForm::Controls::MadeWhenFirstFilled, false},
    };
    std::vector<std::string> opened[2];
    for (size_t i = 0; i < 2; ++i) {
        const Row& row = rows[i];
        DestroyWindows();
        Make({true, true}, row.Controls);
        Main->Show();
        TAddPortForm& d = *Dialog;
        ASSERT_NE(d.Handle(), nullptr) << row.What;
        TControl* controls[] = {&d.PageControl1, &d.TabSheet3,  &d.Button1,    &d.Button2,
                                &d.Label1,       &d.ComboBox11, &d.ComboBox31, &d.Button3,
                                &d.Edit4,        &d.ComboBox41};
        for (TControl* control : controls) {
            EXPECT_EQ(row.MadeBefore, control->Handle() != nullptr) << row.What;
        }
        EXPECT_EQ(row.MadeBefore, d.ControlsMade()) << row.What;
        ui_testing::WhenShown when([&] { return d.Handle(); },
                                   [&] {
                                       opened[i] = ui_testing::ControlTable(d.Handle());
                                       d.Close();
                                   });
        Click(Main->AddButton);
        EXPECT_TRUE(when.Ran() && !when.TimedOut()) << row.What;
        EXPECT_TRUE(d.ControlsMade()) << row.What;
        EXPECT_EQ(Usb->ListsDestroyed(), 2) << row.What << ": the start-up walk and the opening's";
    }
    ASSERT_GT(opened[0].size(), 25u);
    EXPECT_EQ(ui_testing::TableDifferences(opened[0], opened[1]), std::vector<std::string>());
}
