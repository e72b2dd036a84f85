#include "ui/page_control.h"

#include <commctrl.h>

TPageControl::TPageControl(TControl& parent, const TBounds& bounds) : TControl(&parent) {
    CreateHandle(WC_TABCONTROLA, "",
                 WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_BUTTONS,
                 WS_EX_CONTROLPARENT, bounds);
}

TTabSheet* TPageControl::ActivePage() const {
    int index = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
    return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page) {
        SendMessageA(Handle(), TCM_SETCURSEL, page->PageIndex(), 0);
        ShowActivePage();
    }
}

LRESULT TPageControl::Notify(NMHDR* header) {
    if (header->code == TCN_SELCHANGE) {
        ShowActivePage();
        if (OnChange) {
            OnChange(this);
        }
    }
    return 0;
}

void TPageControl::AddPage(TTabSheet* page, const std::string& caption) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption.c_str());
    SendMessageA(Handle(), TCM_INSERTITEMA, pages_.size(), reinterpret_cast<LPARAM>(&item));
    pages_.push_back(page);
    // The tab row may have grown: every page fills what is left below it.
    TBounds area = SheetBounds();
    for (TTabSheet* p : pages_) {
        p->SetBounds(area);
    }
    ShowActivePage();
}

TBounds TPageControl::SheetBounds() const {
    RECT r;
    GetClientRect(Handle(), &r);
    SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return TBounds{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TPageControl::ShowActivePage() {
    TTabSheet* active = ActivePage();
    for (TTabSheet* p : pages_) {
        if (p != active) {
            p->SetVisible(false);
        }
    }
    if (active) {
        active->SetVisible(true);
    }
}

TTabSheet::TTabSheet(TPageControl& owner, const std::string& caption) : TControl(&owner) {
    CreateHandle(RegisterPlainClass("TTabSheet"), caption, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 owner.SheetBounds());
    index_ = owner.PageCount();
    owner.AddPage(this, caption);
}

void TTabSheet::Relayout() {
    if (auto* owner = static_cast<TPageControl*>(Parent())) {
        SetBounds(owner->SheetBounds());
    }
}
