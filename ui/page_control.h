// A set of pages with one tab each, drawn as buttons (tsButtons). Only the
// active page shows. A tab picked by the user, with the mouse or the keyboard,
// raises OnChange; setting the active page from code does not.
//
// The row of tabs is a tab stop of its own: Tab reaches it before the
// active page's controls, Left and Right on it turn the pages, and Ctrl+Tab
// (Ctrl+Shift+Tab backwards) turns them from anywhere in the form.
#pragma once

#include "ui/control.h"

#include <memory>
#include <vector>

class TTabSheet;

class TPageControl : public TControl {
  public:
    TPageControl(TControl& parent, const TBounds& bounds);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Page(int index) const { return pages_[index]; }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);

    // The row of tabs, the window that takes the focus and the clicks.
    TControl& Tabs() const;

    // Turns the pages of the form the key message is for when it is a
    // Ctrl+Tab; true when it was one and was handled.
    static bool TurnPageByKey(HWND form, const MSG& message);

    TNotifyEvent OnChange;

    LRESULT Notify(NMHDR* header) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    friend class TTabSheet;
    class TTabStrip;
    void AddPage(TTabSheet* page, const std::string& caption);
    TBounds SheetBounds() const;
    // Puts the tabs and every page where the page control's size and the
    // tabs' font put them.
    void LayoutTabs();
    void ShowActivePage();
    // Picks a page as a click on its tab would, with the same notifications.
    void PickPage(int index);
    // The next page from the active one, around the end with wrap.
    void StepPage(int step, bool wrap);

    std::unique_ptr<TTabStrip> tabs_;
    std::vector<TTabSheet*> pages_;
};

class TTabSheet : public TControl {
  public:
    TTabSheet(TPageControl& owner, const std::string& caption);

    int PageIndex() const { return index_; }

  protected:
    // A page fills what its page control leaves below the tabs.
    void Relayout() override;

  private:
    int index_ = 0;
};
