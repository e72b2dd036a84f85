// Records the message boxes instead of showing them.
#pragma once

#include "seam/message_box.h"
#include "seam/override.h"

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

    std::vector<ShownMessage> Shown;
    std::function<void()> OnShow;

  private:
    seam::Override<seam::MessageBoxes> boxes_;
};
