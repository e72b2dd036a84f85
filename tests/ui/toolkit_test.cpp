// The window toolkit driven through real controls under Wine: reflection of
// notifications to the control objects, properties, keyboard navigation,
// modal showing, closing, help requests and the exception box.
#include "tests/ui/toolkit_fixture.h"

#include "tests/ui/control_table.h"
#include "tests/ui/layout_check.h"

#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/progress_bar.h"
#include "ui/radio_button.h"
#include "ui/tab_order.h"
#include "ui/vista_alt_fix.h"

#include <commctrl.h>

#include <iterator>
#include <stdexcept>

using ui_testing::ToolkitTest;
using ui_testing::WhenShown;

namespace {

// Builds the construction arguments both sample forms start from. With an owner the form is
// centred on the main form, otherwise on the screen. This lets the same form serve as a main form
// and as a modal dialog in the tests below.
TFormArgs SampleArgs(HWND owner = nullptr) {
    TFormArgs args;
    args.ClassName = "TSampleForm";
    args.Caption = "Sample";
    args.ClientWidth = 320;
    args.ClientHeight = 240;
    args.Position = owner ? poMainFormCenter : poScreenCenter;
    args.Owner = owner;
    return args;
}

// Controls in the order Tab visits them.
struct SampleForm : TForm {
    // The setters run in the body, after every member below has been initialised, and before
    // DoCreate. The tests rely on these states once the windows exist: MaxLength 3 cuts typed
    // text, and the Ok and Cancel modal results answer Enter and Esc.
    explicit SampleForm(HWND owner = nullptr) : TForm(SampleArgs(owner)) {
        Edit.SetMaxLength(3);
        Ok.SetModalResult(mrOk);
        Ok.SetDefault(true);
        Cancel.SetModalResult(mrCancel);
        Cancel.SetCancel(true);
        First.SetChecked(true);
        DoCreate();
    }
    // Bounds are left, top, width, height at 96 dpi, relative to the parent passed first. The dpi
    // test traces them: at 144 dpi, OK's {60, 8, 75, 25} becomes {90, 12, 113, 38}.
    TEdit Edit{*this, {8, 8, 40, 21}, "12"};
    TButton Ok{*this, {60, 8, 75, 25}, "OK"};
    TButton Cancel{*this, {140, 8, 75, 25}, "Cancel"};
    TGroupBox Group{*this, {8, 40, 150, 90}, "Models"};
    TRadioButton First{Group, {10, 20, 100, 17}, "First"};
    TRadioButton Second{Group, {10, 40, 100, 17}, "Second"};
    TRadioButton Third{Group, {10, 60, 100, 17}, "Third"};
    TComboBox Combo{*this, {170, 40, 120, 21}};
    // The width of 3 is too narrow for any caption; the tests expect the label to widen to fit
    // what it shows.
    TLabel Label{*this, {170, 70, 3, 13}, ""};
    TProgressBar Bar{*this, {8, 140, 300, 22}};
    TBevel Line{*this, {0, 170, 320, 2}};
    // Each sheet holds one control, InSheetA on A and InSheet on B. They serve as focus and click
    // targets, so tests can tell which page is in use.
    TPageControl Pages{*this, {8, 176, 300, 60}};
    TTabSheet SheetA{Pages, "A"};
    TTabSheet SheetB{Pages, "B"};
    TButton InSheet{SheetB, {4, 4, 60, 20}, "Find"};
    TEdit InSheetA{SheetA, {4, 4, 40, 20}, "A"};
};

// Same form as SampleArgs but with bold controls and windows made in tab order, under a class name
// of its own.
TFormArgs OrderedArgs() {
    TFormArgs args = SampleArgs();
    args.ClassName = "TOrderedForm";
    args.BoldControls = true;
    args.ControlsInTabOrder = true;
    return args;
}

// Declared in another order than Tab visits them, with states given before
// the windows exist.
struct OrderedForm : TForm {
    OrderedForm() : TForm(OrderedArgs()) {
        Ok.SetDefault(true);
        Edit.SetEnabled(false);
        Second.SetChecked(true);
        Pages.SetActivePage(&SheetB);
        // The first list orders the form's own children and the second orders the group's radio
        // buttons. Pages is not named, so it follows the named controls, as the child order
        // checked at 115 expects.
        SetTabOrder({&Label, &Edit, &Group, &Bar, &Ok});
        SetTabOrder({&Second, &First});
        DoCreate();
    }
    TButton Ok{*this, {60, 8, 75, 25}, "OK"};
    TEdit Edit{*this, {8, 8, 40, 21}, "12"};
    TProgressBar Bar{*this, {8, 140, 300, 22}};
    TGroupBox Group{*this, {8, 40, 150, 90}, "Models"};
    TRadioButton First{Group, {10, 20, 100, 17}, "First"};
    TRadioButton Second{Group, {10, 40, 100, 17}, "Second"};
    TLabel Label{*this, {170, 70, 3, 13}, "Name"};
    TPageControl Pages{*this, {8, 176, 300, 60}};
    TTabSheet SheetA{Pages, "A"};
    TTabSheet SheetB{Pages, "B"};
};

TEST_F(ToolkitTest, AFormMadeInTabOrderMakesEachWindowWhereTabFindsItInItsFinalState) {
    OrderedForm form;
    // Walks the child windows from GW_CHILD through GW_HWNDNEXT. This is the order the windows
    // were made in, and the order Tab visits them.
    auto order = [](HWND parent) {
        std::vector<HWND> children;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            children.push_back(c);
        }
        return children;
    };
    EXPECT_EQ(order(form.Handle()),
              (std::vector<HWND>{form.Label.Handle(), form.Edit.Handle(), form.Group.Handle(),
                                 form.Bar.Handle(), form.Ok.Handle(), form.Pages.Handle()}))
        << "named by SetTabOrder first, the rest as declared";
    EXPECT_EQ(order(form.Group.Handle()),
              (std::vector<HWND>{form.Second.Handle(), form.First.Handle()}));
    // Reads the window style bits for the Has and Lacks checks of each row.
    auto style = [](TControl& c) { return GetWindowLongA(c.Handle(), GWL_STYLE); };
    // control, whether it is bold, style bits it has, style bits it lacks
    struct Row {
        const char* What;
        TControl* Control;
        bool Bold;
        LONG Has;
        LONG Lacks;
    } rows[] = {
        {"default button", &form.Ok, true, BS_DEFPUSHBUTTON | WS_TABSTOP, WS_DISABLED},
        {"disabled field", &form.Edit, true, WS_DISABLED, 0},
        {"ticked radio button", &form.Second, true, WS_GROUP | WS_TABSTOP, 0},
        {"other radio button", &form.First, true, 0, WS_GROUP | WS_TABSTOP},
        {"progress bar", &form.Bar, false, 0, 0},
        {"label", &form.Label, true, 0, 0},
        {"active page", &form.SheetB, true, WS_VISIBLE, 0},
        {"other page", &form.SheetA, true, 0, WS_VISIBLE},
    };
    // Has must be present in full and Lacks must be wholly absent. A 0 in either column checks
    // nothing, as for the progress bar.
    for (const Row& row : rows) {
        ASSERT_NE(row.Control->Handle(), nullptr) << row.What;
        EXPECT_EQ(row.Control->Bold(), row.Bold) << row.What;
        EXPECT_EQ(style(*row.Control) & row.Has, row.Has) << row.What;
        EXPECT_EQ(style(*row.Control) & row.Lacks, 0) << row.What;
    }
    EXPECT_TRUE(form.Second.Checked());
    EXPECT_FALSE(form.First.Checked());
    EXPECT_EQ(form.Pages.ActivePage(), &form.SheetB);
    // -11 is the toolkit font's height at 96 dpi, the same value checked directly at 294.
    EXPECT_EQ(ui_testing::FontHeight(form.Label.Handle()), -11);
    EXPECT_GT(form.Label.Bounds().Width, 3) << "the label fits its caption";
    EXPECT_EQ(ui_testing::LayoutFaults(form.Handle()), std::vector<std::string>());
}

// Clicks are sent as BM_CLICK straight to the child windows. Each counter reaches 1 only if the
// parent passes the notification back to the right control object.
TEST_F(ToolkitTest, NotificationsReachTheControlObjectsThroughTheirParents) {
    SampleForm form;
    form.Show();
    int okClicks = 0, sheetClicks = 0, radioClicks = 0;
    form.Ok.OnClick = [&](TControl* sender) {
        EXPECT_EQ(sender, &form.Ok);
        ++okClicks;
    };
    form.InSheet.OnClick = [&](TControl*) { ++sheetClicks; };
    form.Second.OnClick = [&](TControl*) { ++radioClicks; };
    // Makes SheetB the shown page, so the button on it is on the visible sheet when clicked.
    form.Pages.SetActivePage(&form.SheetB);

    SendMessageA(form.Ok.Handle(), BM_CLICK, 0, 0);
    SendMessageA(form.InSheet.Handle(), BM_CLICK, 0, 0);
    SendMessageA(form.Second.Handle(), BM_CLICK, 0, 0);

    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(sheetClicks, 1);
    EXPECT_EQ(radioClicks, 1);
    EXPECT_TRUE(form.Second.Checked());
    EXPECT_FALSE(form.First.Checked());
    // The form is shown modelessly, yet clicking Ok, whose ModalResult is mrOk, still sets the
    // form's result.
    EXPECT_EQ(form.ModalResult(), mrOk) << "a button's ModalResult reaches its form";
}

TEST_F(ToolkitTest, ComboBoxItemsSelectionAndChangeEvent) {
    SampleForm form;
    form.Show();
    int changes = 0;
    form.Combo.OnChange = [&](TControl*) { ++changes; };
    EXPECT_EQ(form.Combo.ItemIndex(), -1);
    EXPECT_EQ(form.Combo.Text(), "");
    for (const char* item : {"COM1", "COM3", "COM10"}) {
        form.Combo.Items().Add(item);
    }
    EXPECT_EQ(form.Combo.Items().Count(), 3);
    EXPECT_EQ(form.Combo.Items()[2], "COM10") << "items keep the order they were added in";

    // Index 0 is COM1. Only the user's pick at 195 may raise OnChange, so the count must stay 0
    // here.
    form.Combo.SetItemIndex(0);
    EXPECT_EQ(changes, 0) << "selecting from code raises no change event";
    EXPECT_EQ(form.Combo.Text(), "COM1");

    form.Combo.SetFocus();
    // Down moves the selection from index 0 to 1, which is COM3. It raises exactly one change.
    Press(VK_DOWN);
    EXPECT_EQ(changes, 1) << "a pick by the user does";
    EXPECT_EQ(form.Combo.ItemIndex(), 1);
    EXPECT_EQ(form.Combo.Text(), "COM3");

    form.Combo.Items().Clear();
    EXPECT_EQ(form.Combo.Items().Count(), 0);
    EXPECT_EQ(form.Combo.ItemIndex(), -1);
    EXPECT_EQ(form.Combo.Bounds().Height, 21) << "the closed list keeps its designed height";
}

// The form is never shown; the windows made by DoCreate suffice for checking and style bits.
TEST_F(ToolkitTest, RadioButtonsOfOneParentFormAGroupWithOneTabStop) {
    SampleForm form;
    auto tabStop = [](TControl& c) {
        return (GetWindowLongA(c.Handle(), GWL_STYLE) & WS_TABSTOP) != 0;
    };
    EXPECT_TRUE(form.First.Checked());
    EXPECT_TRUE(tabStop(form.First));

    // Ticking Third must untick the others and move the group's single tab stop from First to
    // Third.
    form.Third.SetChecked(true);
    EXPECT_FALSE(form.First.Checked());
    EXPECT_FALSE(form.Second.Checked());
    EXPECT_TRUE(form.Third.Checked());
    EXPECT_FALSE(tabStop(form.First));
    EXPECT_TRUE(tabStop(form.Third));
}

TEST_F(ToolkitTest, EditLimitsTypingAndReportsLeavingIt) {
    SampleForm form;
    form.Show();
    int exits = 0;
    form.Edit.OnExit = [&](TControl*) { ++exits; };
    form.Edit.SetText("");
    form.Edit.SetFocus();
    // Five characters are typed into a field limited to 3, so only "300" stays.
    Type("30045");
    EXPECT_EQ(form.Edit.Text(), "300") << "MaxLength 3";
    EXPECT_EQ(exits, 0);
    form.Combo.SetFocus();
    EXPECT_EQ(exits, 1);

    // Another window activated, as Alt+Tab does, is no leaving of the field:
    // the user comes back to it as it was.
    HWND other = CreateWindowExA(0, "STATIC", "other program", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // where the focus goes from the field, whether that is leaving it
    struct Row {
        const char* What;
        std::function<void()> Away;
        bool Exit;
    } rows[] = {
        {"another window activated", [&] { SetForegroundWindow(other); }, false},
        {"a window of another program (no focus here)", [&] { ::SetFocus(nullptr); }, false},
        {"a control of the form", [&] { form.Ok.SetFocus(); }, true},
        {"a control of a page", [&] { form.InSheetA.SetFocus(); }, true},
    };
    // Each row starts from the same point: the form in the foreground, focus in the field, and the
    // counter at 0. Only the move in that row is then counted.
    for (const Row& row : rows) {
        SetForegroundWindow(form.Handle());
        form.Edit.SetFocus();
        exits = 0;
        row.Away();
        // Lets queued focus and activation messages arrive before the exits are counted.
        app_->ProcessMessages();
        EXPECT_EQ(exits, row.Exit ? 1 : 0) << row.What;
    }
    // After a round trip to the other window, the focus must come back to the field and not to the
    // form's first control.
    form.Edit.SetFocus();
    SetForegroundWindow(other);
    SetForegroundWindow(form.Handle());
    app_->ProcessMessages();
    EXPECT_EQ(GetFocus(), form.Edit.Handle()) << "back in the form, the focus is on the field";
    DestroyWindow(other);
}

TEST_F(ToolkitTest, LabelWidensToItsCaptionAndControlsKeepTheirProperties) {
    SampleForm form;
    form.Label.SetCaption("KV-X7310V printer name");
    EXPECT_EQ(form.Label.Caption(), "KV-X7310V printer name");
    EXPECT_GT(form.Label.Bounds().Width, 60);

    form.Bar.SetPosition(42);
    EXPECT_EQ(form.Bar.Position(), 42);
    // Checks that a second position is kept as given, after 42.
    form.Bar.SetPosition(100);
    EXPECT_EQ(form.Bar.Position(), 100);

    form.Ok.SetEnabled(false);
    EXPECT_FALSE(form.Ok.Enabled());
    form.Ok.SetEnabled(true);
    EXPECT_TRUE(form.Ok.Enabled());

    EXPECT_EQ(form.ClientWidth(), 320);
    EXPECT_EQ(form.ClientHeight(), 240);
    TBounds b = form.Group.Bounds();
    EXPECT_EQ(b.Left, 8);
    EXPECT_EQ(b.Top, 40);
    EXPECT_EQ(form.Third.Bounds().Top, 60) << "children are placed in their parent";

    // A bold control must carry the toolkit's bold font object itself, compared by handle.
    form.Ok.SetBold(true);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(form.Ok.Handle(), WM_GETFONT, 0, 0)),
              ToolkitFont(true));
    LOGFONTA font = {};
    GetObjectA(ToolkitFont(false), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
}

// Each row scales by dpi / 96 and rounds halves up. At 144 dpi, 75 × 1.5 = 112.5 becomes 113, a
// height of 21 becomes 31.5 and then 32, and -11 becomes -16.5 and then -17. The last row returns
// to 96, and the original values must come back exactly, with no rounding carried over.
TEST_F(ToolkitTest, LayoutAndFontsScaleWithTheScreensDpi) {
    // dpi, the OK button's bounds, a radio button's bounds in its group box,
    // the combo box's closed bounds, the font's height
    struct Row {
        int Dpi;
        TBounds Ok;
        TBounds Radio;
        TBounds Combo;
        int FontHeight;
    } rows[] = {
        {96, {60, 8, 75, 25}, {10, 60, 100, 17}, {170, 40, 120, 21}, -11},
        {144, {90, 12, 113, 38}, {15, 90, 150, 26}, {255, 60, 180, 32}, -17},
        {192, {120, 16, 150, 50}, {20, 120, 200, 34}, {340, 80, 240, 42}, -22},
        {96, {60, 8, 75, 25}, {10, 60, 100, 17}, {170, 40, 120, 21}, -11}, // and back
    };
    SampleForm form;
    form.Show();
    for (const Row& row : rows) {
        // Moving the window to a screen of another dpi is what triggers the rescale. Nothing else
        // in the loop changes the layout.
        ui_testing::MoveToScreenOfDpi(form.Handle(), row.Dpi);
        for (const auto& check : {std::make_pair(form.Ok.Bounds(), row.Ok),
                                  std::make_pair(form.Third.Bounds(), row.Radio),
                                  std::make_pair(form.Combo.Bounds(), row.Combo)}) {
            TBounds got = check.first, want = check.second;
            EXPECT_EQ(got.Left, want.Left) << row.Dpi;
            EXPECT_EQ(got.Top, want.Top) << row.Dpi;
            EXPECT_EQ(got.Width, want.Width) << row.Dpi;
            EXPECT_EQ(got.Height, want.Height) << row.Dpi;
        }
        for (TControl* c : std::initializer_list<TControl*>{&form.Ok, &form.Edit, &form.Third,
                                                            &form.Label, &form.InSheet}) {
            EXPECT_EQ(ui_testing::FontHeight(c->Handle()), row.FontHeight) << row.Dpi;
            EXPECT_EQ(c->Dpi(), row.Dpi);
        }
        // These are lower bounds only: at 144 dpi the client area must be at least 480 × 360.
        EXPECT_GE(form.ClientWidth(), 320 * row.Dpi / 96) << row.Dpi;
        EXPECT_GE(form.ClientHeight(), 240 * row.Dpi / 96) << row.Dpi;
        // Each sheet is made active in turn, because only the active sheet is visible while its
        // layout is checked.
        for (TTabSheet* sheet : {&form.SheetA, &form.SheetB}) {
            form.Pages.SetActivePage(sheet);
            EXPECT_EQ(ui_testing::LayoutFaults(form.Handle()), std::vector<std::string>())
                << row.Dpi;
        }
    }
}

// Compares the live form with stored control tables.
TEST_F(ToolkitTest, SampleFormMatchesItsKeptControlTableAtEveryScale) {
    SampleForm form;
    form.Show();
    // the dpi the form is moved to, in turn; 0 for none, as made
    for (int dpi : {0, 144, 192, 96}) {
        if (dpi) {
            ui_testing::MoveToScreenOfDpi(form.Handle(), dpi);
        }
        std::string scale = dpi ? std::to_string(dpi) : std::string("made-at-96");
        ui_testing::ExpectKeptTable(form.Handle(), "ui/control_tables/sample-" + scale + ".txt");
    }
}

TEST_F(ToolkitTest, TabMovesThroughTheControlsAndArrowsTickRadioButtons) {
    SampleForm form;
    form.Show();
    form.Pages.SetActivePage(&form.SheetB);
    form.Edit.SetFocus();
    // Tab from the field: each row is where the focus must be next. The
    // row of tabs is a stop of its own, then Tab goes into the active page.
    const TControl* order[] = {&form.Ok,           &form.Cancel,  &form.First, &form.Combo,
                               &form.Pages.Tabs(), &form.InSheet, &form.Edit};
    // The list ends with the field itself, so the last Tab proves the order wraps around. The tab
    // strip of the pages is its own stop before the active sheet's button.
    for (const TControl* expected : order) {
        Press(VK_TAB);
        EXPECT_EQ(GetFocus(), expected->Handle())
            << "after Tab, expected focus on \"" << expected->Caption() << "\"";
    }
    // Shift+Tab walks the same way back.
    for (int i = static_cast<int>(std::size(order)) - 2; i >= 0; --i) {
        Press(VK_TAB, {VK_SHIFT});
        EXPECT_EQ(GetFocus(), order[i]->Handle()) << "after Shift+Tab, row " << i;
    }

    form.First.SetFocus();
    // Arrow keys move within the radio group and tick the button they reach. Up then ticks First
    // again.
    Press(VK_DOWN);
    EXPECT_EQ(GetFocus(), form.Second.Handle());
    EXPECT_TRUE(form.Second.Checked()) << "an arrow key ticks the button it reaches";
    EXPECT_FALSE(form.First.Checked());
    Press(VK_UP);
    EXPECT_TRUE(form.First.Checked());
}

TEST_F(ToolkitTest, PagesTurnByKeyboardAsByAClick) {
    SampleForm form;
    form.Show();
    int changes = 0;
    form.Pages.OnChange = [&](TControl*) { ++changes; };
    TControl& tabs = form.Pages.Tabs();
    // page before, where the focus is, the key and the modifiers held,
    // page after, where the focus is after
    struct Row {
        const char* What;
        TTabSheet* From;
        TControl* FocusOn;
        WPARAM Key;
        std::initializer_list<int> Held;
        TTabSheet* To;
        TControl* FocusAfter;
    } rows[] = {
        {"Right on the tabs", &form.SheetA, &tabs, VK_RIGHT, {}, &form.SheetB, &tabs},
        {"Left on the tabs", &form.SheetB, &tabs, VK_LEFT, {}, &form.SheetA, &tabs},
        {"Right on the last tab", &form.SheetB, &tabs, VK_RIGHT, {}, &form.SheetB, &tabs},
        {"Left on the first tab", &form.SheetA, &tabs, VK_LEFT, {}, &form.SheetA, &tabs},
        {"Ctrl+Tab in the page", &form.SheetA, &form.InSheetA, VK_TAB, {VK_CONTROL}, &form.SheetB,
         &form.InSheet},
        {"Ctrl+Tab past the last page", &form.SheetB, &form.Ok, VK_TAB, {VK_CONTROL},
         &form.SheetA, &form.InSheetA},
        {"Ctrl+Shift+Tab before the first page", &form.SheetA, &form.Edit, VK_TAB,
         {VK_CONTROL, VK_SHIFT}, &form.SheetB, &form.InSheet},
        {"Ctrl+Shift+Tab", &form.SheetB, &form.Combo, VK_TAB, {VK_CONTROL, VK_SHIFT},
         &form.SheetA, &form.InSheetA},
        {"Ctrl+Tab on the tabs", &form.SheetA, &tabs, VK_TAB, {VK_CONTROL}, &form.SheetB, &tabs},
    };
    // Each row sets the page and focus first and then clears the counter. Moves made by the setup
    // itself are therefore not counted, and only the key press is.
    for (const Row& row : rows) {
        form.Pages.SetActivePage(row.From);
        row.FocusOn->SetFocus();
        changes = 0;
        Press(row.Key, row.Held);
        EXPECT_EQ(form.Pages.ActivePage(), row.To) << row.What;
        EXPECT_TRUE(row.To->Visible()) << row.What;
        // A key that leaves the page unchanged, such as Right on the last tab, must raise no
        // change. A key that turns the page must raise exactly one, as a click does.
        EXPECT_EQ(changes, row.To == row.From ? 0 : 1) << row.What << ": OnChange as a click";
        EXPECT_EQ(GetFocus(), row.FocusAfter->Handle()) << row.What;
    }
}

// The same dialog object is shown modally once per row. This also checks that it can be shown
// again after each ending.
TEST_F(ToolkitTest, ModalShowingEndsWithTheResultOfEnterEscOrTheCloseBox) {
    SampleForm main;
    main.Show();
    SampleForm dialog(main.Handle());
    dialog.Ok.SetModalResult(mrOk);
    int exits = 0;
    dialog.Edit.OnExit = [&](TControl*) { ++exits; };

    // Each row: what the person does once the dialog is up, the result.
    struct Row {
        const char* What;
        std::function<void()> Act;
        int Result;
    } rows[] = {
        {"Enter in the field",
         [&] {
             dialog.Edit.SetFocus();
             Press(VK_RETURN);
         },
         mrOk},
        {"Esc", [&] { Press(VK_ESCAPE); }, mrCancel},
        {"close box", [&] { PostMessageA(dialog.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }, mrCancel},
        {"Enter on Cancel",
         [&] {
             dialog.Cancel.SetFocus();
             Press(VK_RETURN);
         },
         mrCancel},
    };
    for (const Row& row : rows) {
        // WhenShown receives a lambda that yields the dialog's handle, and the row's action to
        // run. A timeout there fails the row.
        WhenShown when([&] { return dialog.Handle(); }, row.Act);
        int result = dialog.ShowModal();
        EXPECT_FALSE(when.TimedOut()) << row.What;
        EXPECT_EQ(result, row.Result) << row.What;
        EXPECT_FALSE(IsWindowVisible(dialog.Handle())) << row.What;
        EXPECT_TRUE(IsWindowEnabled(main.Handle())) << row.What << ": owner enabled again";
    }
    // Counted over all rows. The first row, Enter with the focus in the field, must make the field
    // report leaving.
    EXPECT_GE(exits, 1) << "Enter on the default button takes the focus from the field first";
}

TEST_F(ToolkitTest, ModalFormDisablesTheOthersAndKeepsItsStateBetweenShowings) {
    SampleForm main;
    main.Show();
    SampleForm dialog(main.Handle());
    bool ownerDisabled = false;
    // The action runs while ShowModal is inside its loop. It records the owner's enabled state
    // there and changes the controls before Ok ends the showing.
    WhenShown first([&] { return dialog.Handle(); },
                    [&] {
                        ownerDisabled = !IsWindowEnabled(main.Handle());
                        dialog.Third.SetChecked(true);
                        dialog.Edit.SetText("7");
                        dialog.Ok.Click();
                    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(ownerDisabled);

    // A second showing must still find the changes from the first. Ending a modal showing does not
    // reset the controls.
    WhenShown second([&] { return dialog.Handle(); }, [&] { dialog.Cancel.Click(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(dialog.Third.Checked());
    EXPECT_EQ(dialog.Edit.Text(), "7");
}

TEST_F(ToolkitTest, ClosingAskedThroughOnCloseAndTheMainFormEndsTheApplication) {
    SampleForm main;
    main.Show();
    // The same handler serves both close requests. Only the action it hands back differs, caNone
    // first and then caHide.
    TCloseAction answer = caNone;
    int asked = 0;
    main.OnClose = [&](TForm* sender, TCloseAction& action) {
        EXPECT_EQ(sender, &main);
        ++asked;
        action = answer;
    };
    SendMessageA(main.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(app_->Terminated()) << "caNone keeps the window open";
    EXPECT_TRUE(IsWindowVisible(main.Handle()));

    answer = caHide;
    // SC_CLOSE must reach OnClose just as WM_CLOSE does. caHide on the main form ends the
    // application and hides the window at once.
    SendMessageA(main.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(app_->Terminated());
    EXPECT_FALSE(IsWindowVisible(main.Handle())) << "off the screen before the loop even ends";
}

TEST_F(ToolkitTest, HelpRequestsGoToTheApplicationEventsOnly) {
    SampleForm form;
    form.Show();
    TApplicationEvents events(&form);
    int calls = 0;
    // Returning true with callHelp set to false marks the request as handled by the event alone.
    events.OnHelp = [&](WORD, LONG_PTR, bool& callHelp) {
        ++calls;
        callHelp = false;
        return true;
    };
    form.Edit.SetFocus();
    Press(VK_F1);
    EXPECT_EQ(calls, 1);
    HELPINFO info = {};
    info.cbSize = sizeof info;
    // WM_HELP sent to the form must reach the same handler as F1 pressed in the field.
    SendMessageA(form.Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(calls, 2);
    // Shown is the fixture's record of message boxes. Here no box may appear.
    EXPECT_TRUE(Shown.empty());
}

// Exceptions thrown from OnClick must not escape the message handling.
TEST_F(ToolkitTest, AnExceptionInAHandlerIsShownInTheStandardBox) {
    SampleForm form;
    form.Show();
    form.Ok.OnClick = [](TControl*) {
        throw std::runtime_error("'x' is not a valid integer value");
    };
    form.Cancel.OnClick = [](TControl*) { throw 42; };
    SendMessageA(form.Ok.Handle(), BM_CLICK, 0, 0);
    SendMessageA(form.Cancel.Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(Shown.size(), 2u);
    // A full stop is added to the exception's message, and the box is titled after the
    // application.
    EXPECT_EQ(Shown[0].Text, "'x' is not a valid integer value.");
    EXPECT_EQ(Shown[0].Title, "Toolkit Test");
    EXPECT_EQ(Shown[0].Type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    // A thrown value that is not a std::exception, here an int, still shows a box with empty text.
    EXPECT_EQ(Shown[1].Text, "") << "anything else is shown with an empty message";
    EXPECT_TRUE(IsWindow(form.Handle())) << "the application goes on";
}

TEST_F(ToolkitTest, PageControlShowsThePickedPageAndReportsUserPicksOnly) {
    SampleForm form;
    form.Show();
    int changes = 0;
    form.Pages.OnChange = [&](TControl*) { ++changes; };
    EXPECT_EQ(form.Pages.ActivePage(), &form.SheetA);
    EXPECT_TRUE(form.SheetA.Visible());
    EXPECT_FALSE(form.SheetB.Visible());
    EXPECT_EQ(form.SheetB.PageIndex(), 1);
    EXPECT_TRUE(GetWindowLongA(form.Pages.Tabs().Handle(), GWL_STYLE) & TCS_BUTTONS);

    // The click is sent to the centre of the second tab, whose rectangle comes from
    // TCM_GETITEMRECT. The button-down and button-up pair acts as a user pick.
    RECT tab = {};
    SendMessageA(form.Pages.Tabs().Handle(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
    LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    SendMessageA(form.Pages.Tabs().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(form.Pages.Tabs().Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(form.Pages.ActivePage(), &form.SheetB);
    EXPECT_TRUE(form.SheetB.Visible());
    EXPECT_FALSE(form.SheetA.Visible());

    // Turning the page from code shows the sheet but leaves the count at 1.
    form.Pages.SetActivePage(&form.SheetA);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(form.SheetA.Visible());
}

TEST_F(ToolkitTest, ApplicationWindowCarriesTheTitleAndMirrorsTheMainFormMinimised) {
    app_->SetTitle("Toolkit Test Title");
    SampleForm main;
    main.Show();
    // The application's own window is hidden and carries the title, so FindWindowA by class and
    // title returns its handle.
    EXPECT_EQ(FindWindowA("TApplication", "Toolkit Test Title"), app_->Handle());
    EXPECT_FALSE(IsWindowVisible(app_->Handle()));

    ShowWindow(main.Handle(), SW_MINIMIZE);
    // Minimising the main form must minimise the application window too. Restoring the application
    // window restores and shows the form.
    EXPECT_TRUE(IsIconic(app_->Handle()));
    SendMessageA(app_->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(app_->Handle()));
    EXPECT_FALSE(IsIconic(main.Handle()));
    EXPECT_TRUE(IsWindowVisible(main.Handle()));
}

TEST_F(ToolkitTest, AltKeyFixRedrawsAndLeavesTheFormWorking) {
    SampleForm form;
    form.Show();
    {
        TVistaAltFix fix(&form);
        SendMessageA(form.Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
        // A click while the fix is active must still set the form's modal result.
        SendMessageA(form.Ok.Handle(), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(form.ModalResult(), mrOk);
    SendMessageA(form.Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), 0);
    EXPECT_TRUE(IsWindow(form.Handle()));
}

} // namespace
