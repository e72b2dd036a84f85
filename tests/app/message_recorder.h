// Records the message boxes instead of showing them.
#pragma once

#include "seam/message_box.h"
#include "seam/override.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct ShownMessage {
    HWND Owner;
    std::string Text;
    std::string Title;
    UINT Type;
};

class MessageRecorder {
  public:
    MessageRecorder() {
        boxes_->MessageBoxA = [this](HWND owner, LPCSTR text, LPCSTR title, UINT type) {
            Shown.push_back({owner, text ? text : "", title ? title : "", type});
            if (OnShow)
                OnShow();
            return IDOK;
        };
    }

    // Exactly one box was shown: the text under the title ("Error" or
    // "Information") with the icon that goes with it and OK alone, owned by
    // owner.
    void ExpectOnly(const std::string& text, const std::string& title, HWND owner) const {
        ASSERT_EQ(1u, Shown.size());
        EXPECT_EQ(text, Shown[0].Text);
        EXPECT_EQ(title, Shown[0].Title);
        const UINT icon = title == "Error" ? MB_ICONERROR : MB_ICONINFORMATION;
        EXPECT_EQ(UINT(MB_OK | icon), Shown[0].Type);
        EXPECT_EQ(owner, Shown[0].Owner);
    }

    std::vector<ShownMessage> Shown;
    std::function<void()> OnShow;

  private:
    seam::Override<seam::MessageBoxes> boxes_;
};
