#include "ui/page_control.h"

#include "ui/form.h"

#include <commctrl.h>

namespace {

const char kPageControlClass[] = "TPageControl";

} // namespace

// The system's tab control. Its notifications come to the page control, its
// parent, which hands them back here; they go on to the page control's own
// handling.
class TPageControl::TTabStrip : public TControl {
  public:
    TTabStrip(TPageControl& owner, const TBounds& bounds) : TControl(&owner), owner_(owner) {
        CreateHandle(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_BUTTONS, 0,
                     bounds);
    }

    LRESULT Notify(NMHDR* header) override { return owner_.Notify(header); }

  protected:
    // Its bounds follow from the page control's, not from a design of its
    // own: scaled design bounds would scale the row twice.
    void Relayout() override { owner_.LayoutTabs(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_GETDLGCODE:
            // Left and Right must reach the tabs, not move the focus.
            return DefaultProc(message, wParam, lParam) | DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (wParam == VK_LEFT || wParam == VK_RIGHT) {
                owner_.StepPage(wParam == VK_LEFT ? -1 : 1, false);
                return 0;
            }
            break;
        }
        return TControl::WindowProc(message, wParam, lParam);
    }

  private:
    TPageControl& owner_;
};

// The tabs and the pages are siblings inside a window of the page control's
// own, the tabs first: the dialog manager steps into such a window (it is a
// control parent) and meets the tabs as one tab stop, then the visible page's
// controls. Were the pages children of the tabs, the tabs would have to be
// the control parent and could never take the focus themselves.
TPageControl::TPageControl(TControl& parent, const TBounds& bounds)
    : TControl(&parent), form_(parent.OwnerForm()) {
    if (form_) {
        form_->AddMessageFilter(this,
                                [this](const MSG& message) { return TurnPageByKey(message); });
    }
    CreateHandle(RegisterPlainClass(kPageControlClass), "", WS_VISIBLE | WS_CLIPCHILDREN,
                 WS_EX_CONTROLPARENT, bounds);
}

TPageControl::~TPageControl() {
    if (form_) {
        form_->RemoveMessageFilters(this);
    }
}

// The tabs take the whole client area until their row is known; the pages
// that joined before the window was made are made in one go after it, each
// in its place, with one layout for all.
void TPageControl::Created() {
    RECT r = {};
    GetClientRect(Handle(), &r);
    tabs_ = std::make_unique<TTabStrip>(*this, TBounds{0, 0, r.right, r.bottom});
    makingPages_ = true;
    for (TTabSheet* page : pages_) {
        InsertTab(page);
    }
    if (activeIndex_ > 0 && activeIndex_ < tabCount_) {
        SendMessageA(tabs_->Handle(), TCM_SETCURSEL, activeIndex_, 0);
    }
    LayoutTabs();
    for (TTabSheet* page : pages_) {
        page->HandleNeeded();
    }
    makingPages_ = false;
}

int TPageControl::Register(TTabSheet* page) {
    pages_.push_back(page);
    return PageCount() - 1;
}

void TPageControl::InsertTab(TTabSheet* page) {
    if (!tabs_ || page->PageIndex() < tabCount_) {
        return;
    }
    std::string caption = page->Caption();
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption.c_str());
    SendMessageA(tabs_->Handle(), TCM_INSERTITEMA, tabCount_, reinterpret_cast<LPARAM>(&item));
    ++tabCount_;
}

// A page made after its page control: its tab joins the row, which may have
// grown, so everything is laid out again.
void TPageControl::PageCreated(TTabSheet* page) {
    if (makingPages_) {
        return;
    }
    InsertTab(page);
    LayoutTabs();
    ShowActivePage();
}

TControl& TPageControl::Tabs() const {
    return *tabs_;
}

LRESULT TPageControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The font is the tabs' (SetBold and the like reach the page control).
    if ((message == WM_SETFONT || message == WM_GETFONT) && tabs_) {
        return SendMessageA(tabs_->Handle(), message, wParam, lParam);
    }
    return TControl::WindowProc(message, wParam, lParam);
}

TTabSheet* TPageControl::ActivePage() const {
    int index =
        tabs_ ? static_cast<int>(SendMessageA(tabs_->Handle(), TCM_GETCURSEL, 0, 0)) : activeIndex_;
    return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (!page) {
        return;
    }
    if (!tabs_) {
        // Not made yet: the page is made the shown one.
        activeIndex_ = page->PageIndex();
        return;
    }
    SendMessageA(tabs_->Handle(), TCM_SETCURSEL, page->PageIndex(), 0);
    ShowActivePage();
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

void TPageControl::PickPage(int index) {
    HWND tabs = tabs_->Handle();
    NMHDR header = {tabs, static_cast<UINT_PTR>(tabs_->Id()), static_cast<UINT>(TCN_SELCHANGING)};
    if (SendMessageA(Handle(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header))) {
        return;
    }
    SendMessageA(tabs, TCM_SETCURSEL, index, 0);
    SendMessageA(tabs, TCM_SETCURFOCUS, index, 0);
    header.code = static_cast<UINT>(TCN_SELCHANGE);
    SendMessageA(Handle(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void TPageControl::StepPage(int step, bool wrap) {
    int count = PageCount();
    TTabSheet* active = ActivePage();
    if (count == 0) {
        return;
    }
    int index = (active ? active->PageIndex() : 0) + step;
    if (wrap) {
        index = (index % count + count) % count;
    }
    if (index >= 0 && index < count && pages_[index] != active) {
        PickPage(index);
    }
}

bool TPageControl::TurnPageByKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0 ||
        !tabs_) {
        return false;
    }
    HWND form = form_->Handle();
    // The page control holding the focus, else the form's own.
    TPageControl* pages = nullptr;
    HWND focus = GetFocus();
    for (HWND w = focus; w && w != form && !pages; w = GetParent(w)) {
        pages = dynamic_cast<TPageControl*>(FromHandle(w));
    }
    if (!pages) {
        pages = dynamic_cast<TPageControl*>(
            FromHandle(FindWindowExA(form, nullptr, kPageControlClass, nullptr)));
    }
    if (pages != this || !IsWindowVisible(Handle()) || !IsWindowEnabled(Handle())) {
        return false;
    }
    StepPage(GetKeyState(VK_SHIFT) < 0 ? -1 : 1, true);
    // On the tabs the focus stays to turn on; from anywhere else it goes to
    // the new page's first control, the page's old one being hidden now.
    if (focus != tabs_->Handle()) {
        HWND first = GetNextDlgTabItem(form, tabs_->Handle(), FALSE);
        if (first) {
            SendMessageA(form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
        }
    }
    return true;
}

void TPageControl::LayoutTabs() {
    // The tab row may have grown (a page more, a larger font): every page
    // fills what is left below it, and the tabs keep to their row so the
    // two never overlap.
    TBounds area = SheetBounds();
    for (TTabSheet* p : pages_) {
        p->SetBounds(area);
    }
    RECT r = {};
    GetClientRect(Handle(), &r);
    tabs_->SetBounds(TBounds{0, 0, r.right, area.Top});
}

TBounds TPageControl::SheetBounds() const {
    RECT r;
    GetClientRect(Handle(), &r);
    SendMessageA(tabs_->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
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

TTabSheet::TTabSheet(TPageControl& owner, const std::string& caption)
    : TControl(&owner), index_(owner.Register(this)) {
    CreateHandle(RegisterPlainClass("TTabSheet"), caption, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                 TBounds{});
}

// Made where its page control puts it, and shown when it is the active one.
void TTabSheet::BeforeCreate(DWORD& style, TBounds& placed) {
    auto* owner = static_cast<TPageControl*>(Parent());
    placed = owner->SheetBounds();
    if (owner->ActivePage() == this) {
        style |= WS_VISIBLE;
    }
}

void TTabSheet::Created() {
    static_cast<TPageControl*>(Parent())->PageCreated(this);
}

void TTabSheet::Relayout() {
    if (auto* owner = static_cast<TPageControl*>(Parent())) {
        SetBounds(owner->SheetBounds());
    }
}
