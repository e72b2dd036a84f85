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

    TNotifyEvent OnChange;

    LRESULT Notify(NMHDR* header) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes the tabs and the pages there are, then lays them out once.
    void Created() override;

  private:
    friend class TTabSheet;
    class TTabStrip;
    // A page joins at construction; its tab and window come with the page
    // control's when that waits to be made.
    int Register(TTabSheet* page);
    void PageCreated(TTabSheet* page);
    void InsertTab(TTabSheet* page);
    // Ctrl+Tab (Ctrl+Shift+Tab backwards) of the form's message loop: turns
    // these pages when the focus is in them, or outside every page control
    // when these are the form's first; true when it did.
    bool TurnPageByKey(const MSG& message);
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
    int tabCount_ = 0;         // pages with their tab in the row
    int activeIndex_ = 0;      // the page to show once the tabs are made
    bool makingPages_ = false; // in Created: the layout waits for the last
    TForm* form_ = nullptr;    // where the Ctrl+Tab filter is
};

class TTabSheet : public TControl {
  public:
    TTabSheet(TPageControl& owner, const std::string& caption);

    int PageIndex() const { return index_; }

  protected:
    // A page fills what its page control leaves below the tabs.
    void Relayout() override;
    void BeforeCreate(DWORD& style, TBounds& placed) override;
    void Created() override;

  private:
    int index_ = 0;
};
