#include "window/main_form.h"

#include "window/add_port_form.h"
#include "window/shutdown_block.h"
#include "window/startup_marks.h"
#include "ui/tab_order.h"

#include <stdexcept>

TMainForm* MainForm = nullptr;

namespace {

const char kNoWindow[] = "The utility's window could not be created";

const wchar_t kSetRunningReason[] =
    L"The printer is taking a new model setting. Wait until the utility reports the result.";

TFormArgs MainFormArgs() {
    TFormArgs args;
    args.ClassName = "TMainForm";
    args.Caption = "KV-X7310V Printer Model Setting Utility Ver.1.00";
    args.ClientWidth = 468;
    args.ClientHeight = 286;
    args.Position = poScreenCenter;
    args.BoldControls = true;
    args.ControlsInTabOrder = true;
    return args;
}

} // namespace

TMainForm::TMainForm(const std::function<void(MainLogic&)>& prepare)
    : TForm(MainFormArgs()), PortComboBox(*this, {96, 8, 210, 21}),
      PrintButton(*this, {32, 240, 128, 28}, "Print Test"),
      SetButton(*this, {326, 104, 128, 58}, "Set"),
      GroupBox(*this, {32, 70, 274, 104}, "Select Printer Model"),
      RadioButton4(GroupBox, {80, 47, 129, 17}, "KV-X7310IV"),
      RadioButton3(GroupBox, {80, 70, 129, 17}, "KV-X7310III"),
      AddButton(*this, {326, 8, 128, 28}, "Add Port"),
      ExitButton(*this, {326, 240, 128, 28}, "Exit"), PortLabel(*this, {40, 11, 24, 13}, "Port"),
      Bevel1(*this, {0, 228, 465, 2}), ApplicationEvents1(this),
      GetButton(*this, {326, 70, 128, 28}, "Get"),
      Label1(*this, {40, 43, 87, 13}, "Current Setting"), Label2(*this, {160, 43, 3, 13}, ""),
      RadioButton5(GroupBox, {80, 24, 129, 17}, "KV-X7310V"),
      ProgressBar(*this, {32, 192, 422, 22}), Logic(*this) {
    // The design's states, given before the windows are made so that each
    // is made in its final state.
    RadioButton5.SetChecked(true);
    ProgressBar.SetSmoothReverse(true);
    for (TControl* c : std::initializer_list<TControl*>{&RadioButton5, &RadioButton4, &RadioButton3,
                                                        &SetButton, &PrintButton}) {
        c->SetEnabled(false);
    }
    // The list right after its label, whose text a screen reader takes for
    // the list's name; the rest as the eye reads them. The windows are made
    // in this order.
    SetTabOrder({&PortLabel, &PortComboBox, &AddButton, &Label1, &Label2, &GroupBox, &GetButton,
                 &SetButton, &ProgressBar, &Bevel1, &PrintButton, &ExitButton});
    SetTabOrder({&RadioButton5, &RadioButton4, &RadioButton3});

    OnCreate = [this](TForm* sender) { FormCreate(sender); };
    OnClose = [this](TForm* sender, TCloseAction& action) { FormClose(sender, action); };
    PortComboBox.OnChange = [this](TControl* s) { PortComboBoxChange(s); };
    AddButton.OnClick = [this](TControl* s) { AddButtonClick(s); };
    GetButton.OnClick = [this](TControl* s) { GetButtonClick(s); };
    SetButton.OnClick = [this](TControl* s) { SetButtonClick(s); };
    PrintButton.OnClick = [this](TControl* s) { PrintButtonClick(s); };
    ExitButton.OnClick = [this](TControl* s) { ExitButtonClick(s); };
    ApplicationEvents1.OnHelp = [this](WORD command, LONG_PTR data, bool& callHelp) {
        return ApplicationEvents1Help(command, data, callHelp);
    };

    // Without its window the program could not be used or even closed;
    // checked before start-up stops anything.
    if (!Handle()) {
        throw std::runtime_error(kNoWindow);
    }
    if (prepare) {
        prepare(Logic);
    }
    STARTUP_MARK("controls");
    Logic.Construct();
    STARTUP_MARK("start-up work");
    DoCreate();
}

TMainForm::~TMainForm() {
    Logic.Destroy();
    delete altFix_;
    if (MainForm == this) {
        MainForm = nullptr;
    }
}

void TMainForm::FormCreate(TForm*) {
    altFix_ = new TVistaAltFix(this);
}

LRESULT TMainForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
        if (wParam)
            EndSession();
        return 0;
    default:
        return TForm::WindowProc(message, wParam, lParam);
    }
}

bool TMainForm::QueryEndSession() {
    // The printer is taking its new model; cutting the read-back short
    // would leave the user not knowing whether it did.
    return !SetRunning();
}

void TMainForm::EndSession() {
    // After this message the system may end the process at any moment, so
    // the transports and the services are given back here and now. The
    // message may come from inside a running conversation (Set's wait and
    // the reply reader let messages in): that one ends first, its port
    // closed and nothing shown, before the transports go from under it.
    Logic.Talk.EndNow();
    Logic.Destroy();
    if (Application)
        Application->Terminate();
}

void TMainForm::FormClose(TForm*, TCloseAction& action) {
    // Add Port is disabled only while Set runs; the port is not left
    // half-configured by closing then.
    if (!AddButton.Enabled()) {
        action = caNone;
        return;
    }
    delete altFix_;
    altFix_ = nullptr;
}

void TMainForm::ExitButtonClick(TControl*) {
    Close();
}

bool TMainForm::ApplicationEvents1Help(WORD, LONG_PTR, bool& callHelp) {
    callHelp = false;
    return true;
}

void TMainForm::PortComboBoxChange(TControl*) {
    Logic.PortComboBoxChange();
}

void TMainForm::AddButtonClick(TControl*) {
    if (AddPortForm) {
        Logic.AddButtonClick(*AddPortForm);
    }
}

void TMainForm::GetButtonClick(TControl*) {
    Logic.GetButtonClick();
}

void TMainForm::SetButtonClick(TControl*) {
    // The reason is given as the work begins, so the system can show it
    // whenever a log-off or shut-down meets it.
    bool blocking = shutdown_block::Create(Handle(), kSetRunningReason);
    Logic.SetButtonClick();
    if (blocking)
        shutdown_block::Destroy(Handle());
}

void TMainForm::PrintButtonClick(TControl*) {
    Logic.PrintButtonClick();
}

int TMainForm::AppendPortItem(const std::string& name) {
    // CB_ERR or CB_ERRSPACE when the list is out of memory.
    return PortComboBox.Items().Add(name);
}

void TMainForm::SelectPortItem(int index) {
    PortComboBox.SetItemIndex(index);
}

int TMainForm::SelectedPortItem() {
    return PortComboBox.ItemIndex();
}

TControl& TMainForm::Control(MainControl control) {
    switch (control) {
    case MainControl::AddButton:
        return AddButton;
    case MainControl::SetButton:
        return SetButton;
    case MainControl::GetButton:
        return GetButton;
    case MainControl::PrintButton:
        return PrintButton;
    case MainControl::ExitButton:
        return ExitButton;
    case MainControl::PortComboBox:
        return PortComboBox;
    case MainControl::RadioButton5:
        return RadioButton5;
    case MainControl::RadioButton4:
        return RadioButton4;
    case MainControl::RadioButton3:
        break;
    }
    return RadioButton3;
}

TRadioButton& TMainForm::Model(ModelButton button) {
    switch (button) {
    case ModelButton::RadioButton5:
        return RadioButton5;
    case ModelButton::RadioButton4:
        return RadioButton4;
    case ModelButton::RadioButton3:
        break;
    }
    return RadioButton3;
}

void TMainForm::SetControlEnabled(MainControl control, bool enabled) {
    Control(control).SetEnabled(enabled);
}

bool TMainForm::IsModelChecked(ModelButton button) {
    return Model(button).Checked();
}

void TMainForm::CheckModel(ModelButton button) {
    Model(button).SetChecked(true);
}

void TMainForm::SetNameCaption(const std::string& text) {
    Label2.SetCaption(text);
}

void TMainForm::SetProgress(int position) {
    ProgressBar.SetPosition(position);
}

void TMainForm::ProcessMessages() {
    if (Application) {
        Application->ProcessMessages();
    }
}
