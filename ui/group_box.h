// A framed, captioned box that holds other controls (the model radio
// buttons). Keyboard navigation goes into it.
#pragma once

#include "ui/control.h"

class TGroupBox : public TControl {
  public:
    TGroupBox(TControl& parent, const TBounds& bounds, const std::string& caption);

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
