// An etched separator line across the top of its bounds.
#pragma once

#include "ui/control.h"

class TBevel : public TControl {
  public:
    TBevel(TControl& parent, const TBounds& bounds);

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
