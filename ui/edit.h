// A one-line text field with a length limit and an event when the focus
// leaves it for another control of its form.
#pragma once

#include "ui/control.h"

class TEdit : public TControl {
  public:
    TEdit(TControl& parent, const TBounds& bounds, const std::string& text);

    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    void SetMaxLength(int length);

    // Not raised when the focus goes outside the form (another window is
    // activated): the user comes back to the field as it was typed.
    TNotifyEvent OnExit;
    TNotifyEvent OnChange;

    void Command(WORD code) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool FocusStaysOnForm();

    HWND focusGoesTo_ = nullptr;
};
