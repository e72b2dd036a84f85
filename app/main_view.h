// What the port list, the conversations and start-up need of the main window.
// The window implements it with real controls; tests implement it with plain
// fields, so the logic runs without a window.
#pragma once

#include "app/progress_view.h"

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

class MainView : public ProgressView {
  public:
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

    // ProgressView: ProgressBar, and the application's message loop.
};
