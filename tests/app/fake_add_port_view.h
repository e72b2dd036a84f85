// The Add Port dialog as plain fields: what the user left in it and what
// ShowModal returns.
#pragma once

#include "app/add_port_view.h"

#include <map>
#include <string>

class FakeAddPortView : public AddPortView {
  public:
    void FillPortLists() override { ++Fills; }
    int ShowModal() override {
        // True only if FillPortLists ran before this call, so a test can see the lists were filled
        // before the dialog showed.
        ShownAfterFill = Fills > 0;
        return Result;
    }
    AddPortTab ActiveTab() override { return Tab; }
    // A list given no text reads as an empty string, which std::map inserts on the first lookup.
    std::string SelectedText(AddPortList list) override { return Texts[list]; }
    int SelectedIndex(AddPortList list) override {
        auto it = Indexes.find(list);
        return it == Indexes.end() ? -1 : it->second;
    }
    // Fields are numbered 1 to 4, so field 1 reads Edits[0].
    std::string EditText(int field) override { return Edits[field - 1]; }

    int Result = 1;
    AddPortTab Tab = AddPortTab::Usb;
    std::map<AddPortList, std::string> Texts;
    std::map<AddPortList, int> Indexes;
    std::string Edits[4] = {"192", "168", "192", "168"};
    int Fills = 0;
    bool ShownAfterFill = false;
};
