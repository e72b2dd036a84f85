// A progress bar from 0 to 100 (Min and Max can change).
#pragma once

#include "ui/control.h"

class TProgressBar : public TControl {
  public:
    TProgressBar(TControl& parent, const TBounds& bounds);

    int Position() const;
    void SetPosition(int position);
    void SetRange(int min, int max);
    // Lets the bar move back smoothly as well as forward.
    void SetSmoothReverse(bool smooth);
};
