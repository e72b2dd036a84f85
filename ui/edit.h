// A one-line text field with a length limit and an event when the focus
// leaves it.
#pragma once

#include "ui/control.h"

class TEdit : public TControl {
  public:
    TEdit(TControl& parent, const TBounds& bounds, const std::string& text);

    std::string Text() const { return Caption(); }
    void SetText(const std::string& text) { SetCaption(text); }
    void SetMaxLength(int length);

    TNotifyEvent OnExit;
    TNotifyEvent OnChange;

    void Command(WORD code) override;
};
