// A radio button. The buttons on one parent form one group: ticking one
// clears the others, the arrow keys move among them, and Tab reaches the
// group through its ticked button.
#pragma once

#include "ui/control.h"

class TRadioButton : public TControl {
  public:
    TRadioButton(TControl& parent, const TBounds& bounds, const std::string& caption);

    bool Checked() const;
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

    void Command(WORD code) override;

  protected:
    void BeforeCreate(DWORD& style, TBounds& placed) override;
    void Created() override;

  private:
    // Only the ticked button of the group carries the tab stop.
    void UpdateGroup();

    bool checkWhenMade_ = false;
};
