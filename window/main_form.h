// The main window: the port list, the model radio buttons, Get, Set, Print
// Test, Add Port and Exit. Its handlers hand the work to the application
// logic, which sees the window through MainView.
#pragma once

#include "app/main_logic.h"
#include "app/main_view.h"
#include "ui/application.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/form.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "ui/radio_button.h"
#include "ui/vista_alt_fix.h"

#include <functional>

class TMainForm : public TForm, public MainView {
  public:
    // prepare runs on the logic before the start-up work (tests put their
    // own transports in place there).
    explicit TMainForm(const std::function<void(MainLogic&)>& prepare = {});
    ~TMainForm() override;

    TComboBox PortComboBox;
    TButton PrintButton;
    TButton SetButton;
    TGroupBox GroupBox;
    TRadioButton RadioButton4;
    TRadioButton RadioButton3;
    TButton AddButton;
    TButton ExitButton;
    TLabel PortLabel;
    TBevel Bevel1;
    TApplicationEvents ApplicationEvents1;
    TButton GetButton;
    TLabel Label1;
    TLabel Label2;
    TRadioButton RadioButton5;
    TProgressBar ProgressBar;

    MainLogic Logic;

    void FormCreate(TForm* sender);
    void FormClose(TForm* sender, TCloseAction& action);
    void ExitButtonClick(TControl* sender);
    bool ApplicationEvents1Help(WORD command, LONG_PTR data, bool& callHelp);
    void PortComboBoxChange(TControl* sender);
    void AddButtonClick(TControl* sender);
    void GetButtonClick(TControl* sender);
    void SetButtonClick(TControl* sender);
    void PrintButtonClick(TControl* sender);

    TVistaAltFix* AltFix() const { return altFix_; }

    // The session is ending (log-off, shut-down): false while a Set runs,
    // whose reason the system shows where it offers that.
    bool QueryEndSession();
    // The session really ends: the exit work runs now, before the system
    // ends the process.
    void EndSession();

    // MainView
    HWND OwnerWindow() override { return Handle(); }
    int AppendPortItem(const std::string& name) override;
    void SelectPortItem(int index) override;
    int SelectedPortItem() override;
    void SetControlEnabled(MainControl control, bool enabled) override;
    bool IsModelChecked(ModelButton button) override;
    void CheckModel(ModelButton button) override;
    void SetNameCaption(const std::string& text) override;
    void SetProgress(int position) override;
    void ProcessMessages() override;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    TControl& Control(MainControl control);
    bool SetRunning() { return !AddButton.Enabled(); }
    TRadioButton& Model(ModelButton button);

    TVistaAltFix* altFix_ = nullptr;
};

extern TMainForm* MainForm;
