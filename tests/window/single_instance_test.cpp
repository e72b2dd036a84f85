// The program itself, started twice: the second start restores the first
// instance's window and ends with exit code -1.
#include "tests/window/window_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The first instance's hidden application window carries this title, so the test finds that window
// by its class and this title.
const char kTitle[] = "KV-X7310IV Printer Model Setting Utility";

using ui_testing::WaitFor;
using Program = ui_testing::WindowProgram;

std::string ProgramPath() {
    return ui_testing::WindowProgramPath();
}

TEST(SingleInstance, SecondStartRestoresTheFirstAndEndsWithMinusOne) {
    Program first;
    ASSERT_TRUE(first.Started) << ProgramPath();
    HWND app = nullptr;
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            app = FindWindowA("TApplication", kTitle);
            main = FindWindowA("TMainForm", nullptr);
            return app && main && IsWindowVisible(main);
        },
        60000))
        << "the first instance shows its window";

    // The wait below checks that minimising the main form also marks the hidden application window
    // iconic, since IsIconic on that window is what a second start reads.
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(app) != FALSE; }, 5000));

    Program second;
    ASSERT_TRUE(second.Started);
    // GetExitCodeProcess reports -1 as 0xFFFFFFFF, hence the cast; a timeout gives STILL_ACTIVE
    // and fails the check.
    EXPECT_EQ(second.Wait(30000), static_cast<DWORD>(-1));
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(main) && IsWindowVisible(main); }, 5000))
        << "the first instance's window is restored";
    EXPECT_FALSE(IsIconic(app));

    // A normal close should end with 0; a process still running would be terminated with 99 by the
    // WindowProgram destructor.
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Wait(60000), 0u) << "the first instance closes normally";
}

} // namespace
