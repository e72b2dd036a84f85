/*
 * Records what the shared printer logic reports through MainView instead of drawing it. Prepare
 * resets that state before each conversation. CheckModel, SetNameCaption, SetProgress and
 * SettingSent store what the conversation reports, for the caller to read afterwards.
 */
#include "cli/console_view.h"

#include "app/models.h"

void ConsoleView::Prepare(int wantedModel) {
    const ModelEntry* wanted = ModelByValue(wantedModel);
    // A model value with no entry leaves RadioButton5 ticked.
    checked_ = wanted ? wanted->Button : ModelButton::RadioButton5;
    modelReported_ = false;
    hasName_ = false;
    name_.clear();
    progress_ = -1;
    settingSent_ = false;
}

int ConsoleView::ReportedModel() const {
    // The preset tick from Prepare does not count; only a model the conversation ticked is
    // reported.
    if (!modelReported_)
        return -1;
    return ModelByButton(checked_).Value;
}

void ConsoleView::CheckModel(ModelButton button) {
    checked_ = button;
    modelReported_ = true;
}

void ConsoleView::SetNameCaption(const std::string& text) {
    name_ = text;
    hasName_ = true;
}

void ConsoleView::SetProgress(int position) {
    // A repeated position is not passed on to OnProgress.
    if (position == progress_)
        return;
    progress_ = position;
    if (OnProgress)
        OnProgress(position);
}

void ConsoleView::ProcessMessages() {
    // The Ethernet transport's notification window lives on this thread.
    MSG message;
    // Dispatches every pending message without waiting for new ones.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
