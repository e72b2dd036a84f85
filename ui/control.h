// The base of every window the toolkit makes: it owns one HWND, keeps the
// HWND-to-object map and subclasses the window so that a parent hands the
// WM_COMMAND and WM_NOTIFY of its children back to the child objects. Form
// code therefore assigns OnClick/OnChange and never looks at control ids.
#pragma once

#include "ui/bounds.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TControl;
class TForm;
using TNotifyEvent = std::function<void(TControl* sender)>;

class TControl {
  public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // The object behind a window this toolkit made, null for any other.
    static TControl* FromHandle(HWND handle);

    // Null until the window is made (see CreateHandle).
    HWND Handle() const { return handle_; }
    // Makes the window now if it waits to be made, its parent's first.
    void HandleNeeded();
    // The children in the order they were made.
    const std::vector<TControl*>& Children() const { return children_; }
    TControl* Parent() const { return parent_; }
    int Id() const { return id_; }

    // Before the window is made these go into the style it is made with.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    std::string Caption() const;
    virtual void SetCaption(const std::string& caption);
    // Position in the parent's client area, size of the whole window, in
    // pixels. A control is made with bounds designed for 96 dpi, which the
    // toolkit scales to the window's dpi.
    TBounds Bounds() const;
    void SetBounds(const TBounds& bounds);

    // The dpi this control is laid out for, and laying it out again, with
    // its font and its children, for another.
    int Dpi() const { return dpi_; }
    void ApplyDpi(int dpi);

    // Children take their parent's weight for their own when they are made,
    // as a designer's "parent font" would (a form gives its controls the
    // weight its arguments say); SetBold changes this control alone, and
    // before the window is made only the font it is made with.
    bool Bold() const { return bold_; }
    void SetBold(bool bold);

    void SetFocus();
    bool Focused() const;

    // The form this control sits on (itself for a form).
    TForm* OwnerForm();
    virtual TForm* AsForm() { return nullptr; }

    // Notifications the parent reflects back: the code of a WM_COMMAND, the
    // header of a WM_NOTIFY.
    virtual void Command(WORD code) {}
    virtual LRESULT Notify(NMHDR* header) { return 0; }

  protected:
    explicit TControl(TControl* parent);

    // Makes the window as a child of the parent (or top-level without one),
    // subclasses it and sets the font, then calls Created. A child's bounds
    // are design bounds and are scaled; a top-level window's are taken as
    // they are. Returns the handle or null. On a form that makes its
    // controls in tab order the window waits, null meanwhile, until
    // SetTabOrder or the form's DoCreate asks for it.
    HWND CreateHandle(const char* className, const std::string& text, DWORD style, DWORD exStyle,
                      const TBounds& bounds, HWND owner = nullptr);
    // Just before the window is made: the style and the bounds in pixels it
    // will have, for a control to settle what depends on its siblings then.
    virtual void BeforeCreate(DWORD& style, TBounds& placed) {}
    // Just after: the set-up that needs the window.
    virtual void Created() {}
    // Sets or clears style bits: in the style the window will be made with,
    // or on the window, when that changes them.
    void ChangeStyle(DWORD bits, bool on);
    // A form's controls wait for their windows while this is set on it.
    void SetChildrenWait(bool wait) { childrenWait_ = wait; }
    // The weight a child made now takes.
    void SetChildrenBold(bool bold) { childrenBold_ = bold; }

    // Puts the control where its design bounds fall at Dpi().
    virtual void Relayout();
    const TBounds& DesignBounds() const { return design_; }

    // The control's own messages; the default hands them to the window class.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A window class of the toolkit's own (forms, tab sheets): button-face
    // background, arrow cursor, default window procedure.
    static const char* RegisterPlainClass(const char* name, UINT style = 0);

  private:
    struct TRecipe;
    HWND MakeWindow(const TRecipe& recipe);
    bool MustWait() const;
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void Forget();

    HWND handle_ = nullptr;
    // The window class's procedure, which every message not taken here
    // goes on to.
    WNDPROC previousProc_ = nullptr;
    TControl* parent_;
    int id_;
    bool bold_;
    bool childrenBold_;
    bool childrenWait_ = false;
    int dpi_;
    // What the window is to be made with while it waits.
    std::unique_ptr<TRecipe> recipe_;
    TBounds design_;
    // In the order they were made, which is the order they are laid out in.
    std::vector<TControl*> children_;
};
