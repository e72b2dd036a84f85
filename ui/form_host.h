// The application a form runs in, as the form sees it: the roll of forms
// with the main one, the message loop a modal showing runs, ending the run,
// help requests and the minimised state shown for the main form. Forms know
// the application only through this.
#pragma once

#include <windows.h>

#include <vector>

class TForm;

class TFormHost {
  public:
    virtual TForm* MainForm() const = 0;
    virtual void AddForm(TForm* form) = 0;
    virtual void RemoveForm(TForm* form) = 0;
    virtual const std::vector<TForm*>& Forms() const = 0;
    // A modal showing begins and ends: its form is the one with the user's
    // attention meanwhile.
    virtual void BeginModal(TForm* form) = 0;
    virtual void EndModal(TForm* form) = 0;
    virtual void HandleMessage() = 0;
    virtual bool Terminated() const = 0;
    virtual void Terminate() = 0;
    virtual bool HelpCommand(WORD command, LONG_PTR data) = 0;
    virtual void SetIconic(bool iconic) = 0;

  protected:
    ~TFormHost() = default;
};

// The host of the forms, null while there is none.
TFormHost* FormHost();
void SetFormHost(TFormHost* host);
