// A top-level window in dialog style: fixed client size, close box only,
// centred on the screen or on the main form, shown plainly or modally with a
// result.
#pragma once

#include "ui/control.h"

#include <functional>
#include <string>
#include <vector>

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

struct TFormArgs {
    const char* ClassName = "TForm"; // the window class, named after the form's type
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TPosition Position = poScreenCenter;
    HWND Owner = nullptr; // the window it stays above (the main form for a dialog)
    // Labels, buttons, lists and fields made on the form take the bold font
    // (a progress bar and a bevel, having no text, keep the plain one).
    bool BoldControls = false;
    // The controls' windows are made in the order SetTabOrder names them,
    // the rest at DoCreate, so that each is made where Tab finds it.
    bool ControlsInTabOrder = false;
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
    void SetDefaultButton(TControl* button) { defaultButton_ = button; }
    void SetCancelButton(TControl* button) { cancelButton_ = button; }

    // Sees each message for this form or its controls before the dialog
    // keys do; true when one took it. A control adds its own (the page
    // control its Ctrl+Tab) and takes it away when it goes.
    using TMessageFilter = std::function<bool(const MSG& message)>;
    void AddMessageFilter(const TControl* owner, TMessageFilter filter);
    void RemoveMessageFilters(const TControl* owner);
    bool PreTranslateMessage(const MSG& message);

    int ClientWidth() const;
    int ClientHeight() const;

    // Redraws every control when the form is told to show or hide the
    // keyboard underlines, not only those that happen to repaint.
    void SetRedrawOnUiStateChange(bool redraw) { redrawOnUiState_ = redraw; }

    std::function<void(TForm* sender)> OnCreate;
    std::function<void(TForm* sender, TCloseAction& action)> OnClose;

    TForm* AsForm() override { return this; }

  protected:
    // Derived forms call this once their controls and data are in place;
    // the windows still waiting are made first.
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
    TControl* defaultButton_ = nullptr;
    TControl* cancelButton_ = nullptr;
    HWND lastFocus_ = nullptr;
    bool redrawOnUiState_ = false;
    std::vector<std::pair<const TControl*, TMessageFilter>> filters_;
};
