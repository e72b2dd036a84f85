#include "cli/console_view.h"

namespace {

ModelButton ButtonOf(int model) {
    switch (model) {
    case 1:
        return ModelButton::RadioButton3;
    case 2:
        return ModelButton::RadioButton4;
    default:
        return ModelButton::RadioButton5;
    }
}

} // namespace

void ConsoleView::Prepare(int wantedModel) {
    checked_ = ButtonOf(wantedModel);
    modelReported_ = false;
    hasName_ = false;
    name_.clear();
    progress_ = -1;
}

int ConsoleView::ReportedModel() const {
    if (!modelReported_)
        return -1;
    switch (checked_) {
    case ModelButton::RadioButton3:
        return 1;
    case ModelButton::RadioButton4:
        return 2;
    case ModelButton::RadioButton5:
        break;
    }
    return 0;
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
    if (position == progress_)
        return;
    progress_ = position;
    if (OnProgress)
        OnProgress(position);
}

void ConsoleView::ProcessMessages() {
    // The Ethernet transport's notification window lives on this thread.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
