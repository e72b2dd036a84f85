/*
 * Connects the main window's Get, Set and Print Test buttons to Conversations: each click takes
 * the selected port entry, runs one conversation on it and shows the Outcome. Set alone disables
 * the nine controls first and reads the ticked model before the conversation starts.
 */
#include "app/conversation_buttons.h"

#include "app/models.h"
#include "app/printer_commands.h"
#include "seam/message_box.h"

template <typename Run> Outcome ConversationButtons::OnSelectedPort(Run run) {
    if (!ports_.TakeSelectedEntry())
        return Outcome::Failed(FailureClass::NotOpened);
    return run(ports_.CurrentPort);
}

void ConversationButtons::GetButtonClick() {
    Show(OnSelectedPort([this](PORTCONFIG& port) { return talk_.Get(port); }));
}

void ConversationButtons::PrintButtonClick() {
    Show(OnSelectedPort([this](PORTCONFIG& port) { return talk_.PrintTest(port); }));
}

void ConversationButtons::SetButtonClick() {
    EnableControls(false);
    const int model = TickedModel();
    Show(OnSelectedPort([this, model](PORTCONFIG& port) { return talk_.Set(port, model); }));
    // Only after the message box is gone, so nothing can be pressed meanwhile.
    EnableControls(true);
}

void ConversationButtons::EnableControls(bool enabled) {
    for (MainControl c :
         {MainControl::AddButton, MainControl::SetButton, MainControl::GetButton,
          MainControl::PrintButton, MainControl::ExitButton, MainControl::PortComboBox,
          MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3})
        view_.SetControlEnabled(c, enabled);
}

int ConversationButtons::TickedModel() {
    // kModelV is skipped here and returned as the fallback, so it wins only when no other model's
    // button is ticked.
    for (const ModelEntry& entry : kModels)
        if (entry.Value != printer::kModelV && view_.IsModelChecked(entry.Button))
            return entry.Value;
    return printer::kModelV;
}

void ConversationButtons::Show(const Outcome& outcome) {
    // A conversation the end of the session cut short tells nobody.
    if (outcome.Failure == FailureClass::Ended)
        return;
    // A model that no ModelEntry knows leaves the radio buttons as they were, and the name label
    // changes only when a name was read.
    if (const ModelEntry* model = ModelByValue(outcome.Model))
        view_.CheckModel(model->Button);
    if (outcome.HasName)
        view_.SetNameCaption(outcome.Name);
    const bool error = outcome.Kind == MessageKind::Error;
    seam::ShowMessage(view_.OwnerWindow(), outcome.Message,
                      error ? printer::kErrorTitle : printer::kInformationTitle,
                      MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}
