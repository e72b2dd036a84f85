// A top-level window in dialog style: fixed client size, close box only,
// centred on the screen or on the main form, shown plainly or modally with a
// result.
#pragma once

#include "ui/control.h"

#include <functional>
#include <string>

enum TPosition {
    poScreenCenter,
    poMainFormCenter,
};

enum TCloseAction {
    caNone,
    caHide,
    caFree,
    caMinimize,
};

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TButton;

struct TFormArgs {
    const char* ClassName = "TForm"; // the window class, named after the form's type
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TPosition Position = poScreenCenter;
    HWND Owner = nullptr; // the window it stays above (the main form for a dialog)
};

class TForm : public TControl {
  public:
    explicit TForm(const TFormArgs& args);
    ~TForm() override;

    void Show();
    void Hide();
    // Asks OnClose; unless it answers caNone the main form hides and ends
    // the application, a modal form ends its showing with mrCancel, any
    // other form hides.
    void Close();
    // Runs a nested message loop while the form is up and returns the
    // ModalResult that ended it.
    int ShowModal();
    bool Modal() const { return modal_; }

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // The buttons Enter and Esc press.
    void SetDefaultButton(TButton* button) { defaultButton_ = button; }
    void SetCancelButton(TButton* button) { cancelButton_ = button; }

    int ClientWidth() const;
    int ClientHeight() const;

    std::function<void(TForm* sender)> OnCreate;
    std::function<void(TForm* sender, TCloseAction& action)> OnClose;

  protected:
    // Derived forms call this once their controls and data are in place.
    void DoCreate();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The frame takes the designed client area at Dpi(), where it stands.
    void Relayout() override;

  private:
    void PlaceOnScreen();
    SIZE FrameAt(int dpi) const;

    TPosition position_;
    SIZE designClient_; // at 96 dpi
    int modalResult_ = mrNone;
    bool modal_ = false;
    TButton* defaultButton_ = nullptr;
    TButton* cancelButton_ = nullptr;
    HWND lastFocus_ = nullptr;
};
