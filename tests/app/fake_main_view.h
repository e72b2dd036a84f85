// The main window as plain fields, so the logic can be watched without one.
#pragma once

#include "app/main_view.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeMainView : public MainView {
  public:
    FakeMainView() {
        // The design state: Get, Add Port, Exit and the list usable.
        for (MainControl c : AllControls())
            Enabled[c] = c == MainControl::AddButton || c == MainControl::ExitButton ||
                         c == MainControl::PortComboBox || c == MainControl::GetButton;
    }

    // All nine controls; the constructor seeds Enabled from this list, so AllEnabled judges every
    // control even before any SetControlEnabled call.
    static std::vector<MainControl> AllControls() {
        return {MainControl::AddButton,    MainControl::SetButton,    MainControl::GetButton,
                MainControl::PrintButton,  MainControl::ExitButton,   MainControl::PortComboBox,
                MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3};
    }

    HWND OwnerWindow() override { return Owner; }
    int AppendPortItem(const std::string& name) override {
        if (AppendFails)
            return CB_ERRSPACE;
        Items.push_back(name);
        // The new item's zero-based position: the first append returns 0, the second 1.
        return static_cast<int>(Items.size()) - 1;
    }
    void SelectPortItem(int index) override { Selected = index; }
    int SelectedPortItem() override { return Selected; }
    void SetControlEnabled(MainControl control, bool enabled) override {
        Enabled[control] = enabled;
        // Every call is kept, repeats included, so tests can check the order in which the logic
        // switches controls.
        EnableOrder.push_back(control);
    }
    // Checked holds a single button, so checking another unchecks the first, as radio buttons do.
    bool IsModelChecked(ModelButton button) override { return Checked == button; }
    void CheckModel(ModelButton button) override { Checked = button; }
    void SetNameCaption(const std::string& text) override { Name = text; }
    void SetProgress(int position) override { Progress.push_back(position); }
    bool ShowsProgress() override { return Watching; }
    void ProcessMessages() override {
        // Processed counts each pump; OnProcessMessages lets a test act in the middle of a loop
        // that pumps messages.
        ++Processed;
        if (OnProcessMessages)
            OnProcessMessages();
    }

    bool AllEnabled(bool enabled) const {
        for (auto& entry : Enabled)
            if (entry.second != enabled)
                return false;
        return true;
    }

    // A fixed non-null handle, never used as a window here, so tests can compare the owner the
    // logic passes on.
    HWND Owner = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
    std::vector<std::string> Items;
    bool AppendFails = false; // the list refuses new items, as one out of memory does
    int Selected = -1;
    std::map<MainControl, bool> Enabled;
    std::vector<MainControl> EnableOrder;
    ModelButton Checked = ModelButton::RadioButton5;
    std::string Name;
    std::vector<int> Progress;
    bool Watching = true; // someone sees the progress bar
    long long Processed = 0;
    std::function<void()> OnProcessMessages;
};
