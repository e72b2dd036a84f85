// What the port list, the conversations and start-up need of the main window.
// The window implements it with real controls; tests implement it with plain
// fields, so the logic runs without a window.
#pragma once

#include <windows.h>

#include <string>

// The controls whose enabled state the logic sets. The order of the values is
// the order in which EnableControls visits them.
enum class MainControl {
    AddButton,
    SetButton,
    GetButton,
    PrintButton,
    ExitButton,
    PortComboBox,
    RadioButton5,
    RadioButton4,
    RadioButton3,
};

// The three model radio buttons.
enum class ModelButton {
    RadioButton5, // "KV-X7310V"
    RadioButton4, // "KV-X7310IV"
    RadioButton3, // "KV-X7310III"
};

class MainView {
  public:
    virtual ~MainView() = default;

    // Owner of the message boxes.
    virtual HWND OwnerWindow() = 0;

    // PortComboBox. Items are only ever appended; the new item's index, or a
    // negative number when the list could not take it. Selecting an item
    // from here must not raise the list's change event.
    virtual int AppendPortItem(const std::string& name) = 0;
    virtual void SelectPortItem(int index) = 0;
    // The selected item, -1 when none.
    virtual int SelectedPortItem() = 0;

    virtual void SetControlEnabled(MainControl control, bool enabled) = 0;

    virtual bool IsModelChecked(ModelButton button) = 0;
    // Ticks one button; the other two lose their tick.
    virtual void CheckModel(ModelButton button) = 0;

    // Label2, the printer's name text (system ANSI code page).
    virtual void SetNameCaption(const std::string& text) = 0;

    // ProgressBar, 0 to 100.
    virtual void SetProgress(int position) = 0;
    // Whether anyone sees the progress; when nobody does, Set's wait need
    // not wake for each step of it.
    virtual bool ShowsProgress() { return true; }

    // Lets the application handle its pending messages (Set's wait).
    virtual void ProcessMessages() = 0;

    // Set has handed the new model to the printer: from here on the printer
    // may take it, whatever happens to the rest of the conversation.
    virtual void SettingSent() {}
};
