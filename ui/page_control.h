// A set of pages with one tab each, drawn as buttons (tsButtons). Only the
// active page shows. A tab picked by the user raises OnChange; setting the
// active page from code does not.
#pragma once

#include "ui/control.h"

#include <vector>

class TTabSheet;

class TPageControl : public TControl {
  public:
    TPageControl(TControl& parent, const TBounds& bounds);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Page(int index) const { return pages_[index]; }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);

    TNotifyEvent OnChange;

    LRESULT Notify(NMHDR* header) override;

  private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page, const std::string& caption);
    TBounds SheetBounds() const;
    void ShowActivePage();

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
