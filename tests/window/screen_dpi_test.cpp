// Both windows as the program makes them on a screen of another scale: a
// Wine prefix of its own whose LogPixels is set (tests/window/with_screen_dpi.sh),
// and the program's own manifest, which declares the dpi awareness.
#include "tests/ui/control_table.h"
#include "tests/ui/layout_check.h"
#include "tests/window/window_fixture.h"

#include "ui/dpi.h"

#include <cstdlib>
#include <string>

using ui_testing::WindowTest;

namespace {

// Reads the dpi the wrapper script sets; an unset or unreadable value gives 0, which makes every
// ScreenDpiTest skip.
int ScreenDpi() {
    const char* value = std::getenv("DIDEZIR_SCREEN_DPI");
    return value ? std::atoi(value) : 0;
}

class ScreenDpiTest : public WindowTest {
  protected:
    // The skip comes before the base SetUp, so no windows are made when the variable is missing.
    void SetUp() override {
        if (ScreenDpi() == 0) {
            GTEST_SKIP() << "run through tests/window/with_screen_dpi.sh";
        }
        WindowTest::SetUp();
    }
};

TEST_F(ScreenDpiTest, BothWindowsAreMadeForTheScreensDpi) {
    const int dpi = ScreenDpi();
    // SystemDpi must equal the configured value before any window opens, so a prefix set up
    // wrongly stops the test instead of failing every later check.
    ASSERT_EQ(SystemDpi(), dpi) << "the prefix's LogPixels, seen by an aware program";
    Open({true});
    Dialog->Show();
    EXPECT_EQ(WindowDpi(Main->Handle()), dpi);
    EXPECT_EQ(Main->Dpi(), dpi);
    EXPECT_EQ(Dialog->Dpi(), dpi);

    // window, its designed client area, one control's designed bounds
    struct Row {
        TForm* Form;
        SIZE Client;
        TControl* Control;
        TBounds Design;
    } rows[] = {
        {Main.get(), {468, 286}, &Main->SetButton, {326, 104, 128, 58}},
        {Main.get(), {468, 286}, &Main->PortComboBox, {96, 8, 210, 21}},
        {Dialog.get(), {320, 217}, &Dialog->Button2, {233, 184, 75, 25}},
        {Dialog.get(), {320, 217}, &Dialog->PageControl1, {8, 8, 304, 169}},
    };
    for (const Row& row : rows) {
        std::string name = row.Control->Caption();
        // The client area and each control are scaled from their 96 dpi design by MulDiv, which
        // rounds to the nearest; at 144 dpi the main window's 468 by 286 becomes 702 by 429.
        EXPECT_EQ(row.Form->ClientWidth(), MulDiv(row.Client.cx, dpi, 96)) << name;
        EXPECT_EQ(row.Form->ClientHeight(), MulDiv(row.Client.cy, dpi, 96)) << name;
        TBounds b = row.Control->Bounds();
        EXPECT_EQ(b.Left, MulDiv(row.Design.Left, dpi, 96)) << name;
        EXPECT_EQ(b.Top, MulDiv(row.Design.Top, dpi, 96)) << name;
        // Right and bottom edges are scaled and rounded on their own, and width and height are
        // their differences: Set's right edge 454 becomes 681 at 144 dpi, so with left 489 the
        // width is 192.
        EXPECT_EQ(b.Left + b.Width, MulDiv(row.Design.Left + row.Design.Width, dpi, 96)) << name;
        EXPECT_EQ(b.Top + b.Height, MulDiv(row.Design.Top + row.Design.Height, dpi, 96)) << name;
        // The font follows the same rule: -11 at 96 dpi, -17 at 144 where 16.5 rounds up.
        EXPECT_EQ(ui_testing::FontHeight(row.Control->Handle()), -MulDiv(11, dpi, 96)) << name;
    }
    EXPECT_EQ(ui_testing::LayoutFaults(Main->Handle()), std::vector<std::string>());
    for (int i = 0; i < Dialog->PageControl1.PageCount(); ++i) {
        Dialog->PageControl1.SetActivePage(Dialog->PageControl1.Page(i));
        EXPECT_EQ(ui_testing::LayoutFaults(Dialog->Handle()), std::vector<std::string>()) << i;
    }
}

TEST_F(ScreenDpiTest, BothWindowsMadeAtTheScreensDpiMatchTheirKeptControlTables) {
    const int dpi = ScreenDpi();
    // Two USB devices, as in the main window's layout test, so the tables are taken from a window
    // with a filled port list.
    Open({true, true});
    // window, the name its table is kept under
    struct Row {
        TForm* Form;
        const char* Name;
    } rows[] = {
        {Main.get(), "main"},
        {Dialog.get(), "addport"},
    };
    for (const Row& row : rows) {
        // One kept table per window and per dpi, for instance
        // window/control_tables/main-made-at-144.txt for the main window at 144 dpi.
        ui_testing::ExpectKeptTable(row.Form->Handle(),
                                    std::string("window/control_tables/") + row.Name +
                                        "-made-at-" + std::to_string(dpi) + ".txt",
                                    dpi);
    }
}

// The program's manifest, embedded in this test program as in the window
// program, read back through the activation context the loader made of it.
TEST(Manifest, AsksForPerMonitorDpiAwarenessWithTheOlderFallback) {
    using QuerySettings =
        BOOL(WINAPI*)(DWORD, HANDLE, const wchar_t*, const wchar_t*, wchar_t*, SIZE_T, SIZE_T*);
    // Looked up at run time in kernel32 rather than linked, so a missing function fails the assert
    // instead of stopping the program from loading.
    auto query = reinterpret_cast<QuerySettings>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW")));
    ASSERT_NE(query, nullptr);
    // namespace, setting, value
    struct Row {
        const wchar_t* Namespace;
        const wchar_t* Setting;
        const wchar_t* Value;
    } rows[] = {
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
         L"PerMonitorV2, PerMonitor"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"True/PM"},
    };
    for (const Row& row : rows) {
        // Sized for 64 wide characters, the same count passed to the query; both expected values
        // are far shorter.
        wchar_t value[64] = {};
        SIZE_T written = 0;
        EXPECT_TRUE(query(0, nullptr, row.Namespace, row.Setting, value, 64, &written))
            << GetLastError();
        // The value must match exactly, including the comma-separated fallback order in the first
        // row.
        EXPECT_EQ(std::wstring(value), row.Value);
    }
}

} // namespace
