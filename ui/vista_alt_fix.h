// Keeps the keyboard-accelerator underlines of a form's controls in step
// with the Alt key: when the form is told to show or hide them, every
// control is redrawn, not only the ones that happen to repaint.
#pragma once

#include <windows.h>

class TForm;

class TVistaAltFix {
  public:
    explicit TVistaAltFix(TForm* owner);
    ~TVistaAltFix();
    TVistaAltFix(const TVistaAltFix&) = delete;
    TVistaAltFix& operator=(const TVistaAltFix&) = delete;

  private:
    HWND form_;
};
