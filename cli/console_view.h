// The main window as the fleet tool sees it: no window, just the state a
// conversation leaves behind (the model it ticked, the name it showed, the
// progress of Set's wait) for the tool to report.
#pragma once

#include "app/main_view.h"

#include <functional>
#include <string>
#include <vector>

class ConsoleView : public MainView {
  public:
    // Before a conversation: nothing reported yet; Set writes wantedModel
    // (a model value, -1 for none).
    void Prepare(int wantedModel);

    // What the conversation reported: a model value or -1, and the name.
    int ReportedModel() const;
    bool HasName() const { return hasName_; }
    const std::string& Name() const { return name_; }
    // Set handed the new model to the printer.
    bool SentSetting() const { return settingSent_; }

    // Called with each new position of Set's progress, 0 to 100.
    std::function<void(int)> OnProgress;

    HWND OwnerWindow() override { return nullptr; }
    int AppendPortItem(const std::string& name) override {
        items_.push_back(name);
        return static_cast<int>(items_.size()) - 1;
    }
    void SelectPortItem(int index) override { selected_ = index; }
    int SelectedPortItem() override { return selected_; }
    void SetControlEnabled(MainControl, bool) override {}
    bool IsModelChecked(ModelButton button) override { return checked_ == button; }
    void CheckModel(ModelButton button) override;
    void SetNameCaption(const std::string& text) override;
    void SetProgress(int position) override;
    bool ShowsProgress() override { return static_cast<bool>(OnProgress); }
    void ProcessMessages() override;
    void SettingSent() override { settingSent_ = true; }

  private:
    std::vector<std::string> items_;
    int selected_ = -1;
    ModelButton checked_ = ModelButton::RadioButton5;
    bool modelReported_ = false;
    bool hasName_ = false;
    std::string name_;
    int progress_ = -1;
    bool settingSent_ = false;
};
