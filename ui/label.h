// A static text that sizes its width to its caption, as a designer's label
// with AutoSize does, so a name set at run time is never cut off.
#pragma once

#include "ui/control.h"

class TLabel : public TControl {
  public:
    TLabel(TControl& parent, const TBounds& bounds, const std::string& caption);

    void SetCaption(const std::string& caption) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void FitWidth();
};
