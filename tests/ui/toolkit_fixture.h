// A fresh application object per test, message boxes recorded instead of
// shown, and helpers that drive controls as a person would (keys, clicks)
// with every wait bounded.
#pragma once

#include "seam/message_box.h"
#include "seam/override.h"
#include "ui/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ui_testing {

struct ShownBox {
    std::string Text;
    std::string Title;
    UINT Type;
};

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_ = std::make_unique<TApplication>();
        app_->Initialize();
        app_->SetTitle("Toolkit Test");
        boxes_->MessageBoxA = [this](HWND, LPCSTR text, LPCSTR title, UINT type) {
            Shown.push_back({text ? text : "", title ? title : "", type});
            return IDOK;
        };
    }
    void TearDown() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // A key press to the focused window, handled as the message loop would;
    // held are the modifier keys (VK_CONTROL, VK_SHIFT) down meanwhile. A
    // posted key leaves the thread's key state alone, so the state is set
    // here as the keyboard would have set it.
    void Press(WPARAM key, std::initializer_list<int> held = {}) {
        Hold(held, true);
        HWND target = GetFocus();
        PostMessageA(target, WM_KEYDOWN, key, 1);
        PostMessageA(target, WM_KEYUP, key, 0xC0000001);
        app_->ProcessMessages();
        Hold(held, false);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
        }
        app_->ProcessMessages();
    }

    std::vector<ShownBox> Shown;
    std::unique_ptr<TApplication> app_;

  private:
    static void Hold(std::initializer_list<int> keys, bool down) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        for (int key : keys) {
            state[key] = down ? 0x80 : 0;
        }
        SetKeyboardState(state);
    }

    seam::Override<seam::MessageBoxes> boxes_;
};

// Runs action once the window is visible (a modal form that has come up),
// polling from a thread timer; gives up after timeoutMs. Keep the object
// alive across the modal call.
class WhenShown {
  public:
    WhenShown(std::function<HWND()> window, std::function<void()> action, int timeoutMs = 5000);
    ~WhenShown();
    bool Ran() const { return ran_; }
    bool TimedOut() const { return timedOut_; }

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD);
    std::function<HWND()> window_;
    std::function<void()> action_;
    DWORD deadline_;
    UINT_PTR timer_;
    bool ran_ = false;
    bool timedOut_ = false;
};

} // namespace ui_testing
