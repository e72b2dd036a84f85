// What one operation with a printer ended in, as a value: the window turns it
// into its message box and controls, the fleet tool into a row. Nothing
// reads the message text to learn what happened; the class says that.
#pragma once

#include <string>

// How a front end presents the message.
enum class MessageKind { Information, Error };

// Why an operation failed, in the terms a caller can act on.
enum class FailureClass {
    None,
    NotOpened,     // the port would not open; nothing reached the printer
    NotSent,       // a command or its bytes could not be sent
    NotRecognised, // no answer to Identify, or not the printer this utility serves
    ReplyFailed,   // a reply that never came or did not fit
    NotAccepted,   // Set: the printer reads back another model than was written
    NotReopened,   // Set: the port would not open again after the new setting went out
    Ended,         // ended from outside (the session ending): nobody is told
};

struct Outcome {
    FailureClass Failure = FailureClass::None;
    const char* Message = ""; // one of the fixed texts of printer_commands.h
    MessageKind Kind = MessageKind::Information;
    int Model = -1;           // the model value the printer reported, -1 when none
    bool HasName = false;     // the printer's name text arrived
    std::string Name;         // as the printer sent it (system ANSI code page)
    bool SettingSent = false; // Set handed the new model to the printer
    std::string Detail;       // what the transport saw go wrong; empty when nothing did

    bool Ok() const { return Failure == FailureClass::None; }

    void Succeed(const char* message);
    // The failure with its fixed text, what was read so far kept.
    void Fail(FailureClass failure);
    static Outcome Failed(FailureClass failure);
};
