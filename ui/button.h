// A push button. A button with a ModalResult ends its form's modal showing
// when clicked.
#pragma once

#include "ui/control.h"

class TButton : public TControl {
  public:
    TButton(TControl& parent, const TBounds& bounds, const std::string& caption);

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // The button Enter presses (drawn with the heavy frame) and the one Esc
    // presses.
    void SetDefault(bool isDefault);
    void SetCancel(bool isCancel);

    // What a mouse click does: takes the focus (so a field being left gets
    // its OnExit first), sets the form's ModalResult, then OnClick.
    void Click();

    TNotifyEvent OnClick;

    void Command(WORD code) override;

  private:
    int modalResult_ = 0;
};
