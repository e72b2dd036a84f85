// A drop-down list the user can only pick from. Setting ItemIndex from code
// does not raise OnChange; a pick by the user does.
#pragma once

#include "ui/control.h"

#include <string>

class TComboBox;

// The list's items, in the manner of a string list.
class TComboItems {
  public:
    explicit TComboItems(TComboBox& owner) : owner_(owner) {}
    int Add(const std::string& item);
    void Clear();
    int Count() const;
    std::string operator[](int index) const;

  private:
    TComboBox& owner_;
};

class TComboBox : public TControl {
  public:
    // The height is the closed list's; the opened list gets room for eight
    // items below it.
    TComboBox(TControl& parent, const TBounds& bounds);

    TComboItems& Items() { return items_; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected item's text, empty when none is selected.
    std::string Text() const;

    TNotifyEvent OnChange;

    void Command(WORD code) override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void FitSelectionField();

    TComboItems items_;
    int closedHeight_; // designed, at 96 dpi
};
