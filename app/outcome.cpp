/*
 * Sets an Outcome's failure class, fixed message text and message kind; the text follows from the
 * class alone.
 */
#include "app/outcome.h"

#include "app/printer_commands.h"

namespace {

const char* MessageOf(FailureClass failure) {
    using namespace printer;
    switch (failure) {
    // Both opening failures share one text; only their classes tell them apart.
    case FailureClass::NotOpened:
    case FailureClass::NotReopened:
        return kOpenFailed;
    case FailureClass::NotSent:
        return kSendFailed;
    case FailureClass::NotRecognised:
        return kNotRecognised;
    case FailureClass::ReplyFailed:
        return kReceiveFailed;
    case FailureClass::NotAccepted:
        return kNotAccepted;
    // None and Ended get an empty text, Ended because nobody is told of it.
    case FailureClass::None:
    case FailureClass::Ended:
        break;
    }
    return "";
}

} // namespace

void Outcome::Succeed(const char* message) {
    Failure = FailureClass::None;
    Message = message;
    Kind = MessageKind::Information;
}

void Outcome::Fail(FailureClass failure) {
    Failure = failure;
    Message = MessageOf(failure);
    Kind = MessageKind::Error;
}

Outcome Outcome::Failed(FailureClass failure) {
    Outcome outcome;
    outcome.Fail(failure);
    return outcome;
}
