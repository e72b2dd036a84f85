// A start that finds the single-instance mutex taken: another window is
// restored and raised without a word; with no application window to find
// (the fleet tool holds the mutex) one box says why nothing opens. Either
// way the start ends with -1.
#include "window/second_start.h"
#include "tests/app/message_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A stand-in for the running instance's application window.
class RunningWindow {
  public:
    explicit RunningWindow(bool minimised) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SecondStartTestWindow";
        RegisterClassExA(&wc);
        handle_ = CreateWindowExA(0, wc.lpszClassName, "running", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                  100, nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(handle_, minimised ? SW_MINIMIZE : SW_SHOWNORMAL);
    }
    ~RunningWindow() { DestroyWindow(handle_); }
    HWND Handle() const { return handle_; }

  private:
    HWND handle_;
};

TEST(SecondStart, EndsWithMinusOneAndShowsABoxOnlyWhenNoWindowHoldsTheMutex) {
    struct Row {
        const char* Holder;
        bool Window;    // an application window is found
        bool Minimised; // and it is minimised
        bool Box;       // the fleet tool's box is shown
    };
    const Row rows[] = {
        {"the fleet tool", false, false, true},
        {"a window", true, false, false},
        {"a minimised window", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Holder);
        MessageRecorder boxes;
        std::unique_ptr<RunningWindow> running;
        if (row.Window)
            running = std::make_unique<RunningWindow>(row.Minimised);

        EXPECT_EQ(-1, EndSecondStart(running ? running->Handle() : nullptr));

        ASSERT_EQ(row.Box ? 1u : 0u, boxes.Shown.size());
        if (row.Box) {
            EXPECT_EQ(nullptr, boxes.Shown[0].Owner) << "no window of this start exists";
            EXPECT_EQ("The printer ports are in use by the fleet tool (didezir-cli). "
                      "Start this utility again when the fleet tool has finished.",
                      boxes.Shown[0].Text);
            EXPECT_EQ("Information", boxes.Shown[0].Title);
            EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONINFORMATION), boxes.Shown[0].Type);
        }
        if (running) {
            EXPECT_FALSE(IsIconic(running->Handle())) << "restored";
        }
    }
}

} // namespace
