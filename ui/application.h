// The application object: its title on a hidden window of class
// "TApplication" (where a second instance looks for the first), the message
// loop with the dialog keys, message processing during long waits, the
// standard exception box and the routing of help requests.
#pragma once

#include "ui/form_host.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TForm;
class TApplicationEvents;

class TApplication : public TFormHost {
  public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Registers the common controls and makes the application window.
    void Initialize();

    HWND Handle() const { return handle_; }
    std::string Title() const { return title_; }
    void SetTitle(const std::string& title);

    // The first form made is the main form; closing it ends the loop.
    TForm* MainForm() const override { return mainForm_; }

    // Shows the main form and handles messages until Terminate.
    void Run();
    // Handles every message waiting now, then returns.
    void ProcessMessages();
    // Waits for one message and handles it.
    void HandleMessage() override;
    void Terminate() override;
    bool Terminated() const override { return terminated_; }

    // Reports the exception being handled (call inside a catch block).
    void HandleException();
    // The standard exception box: the message, a full stop added when it has
    // none, the application title, the stop icon.
    void ShowException(const std::string& message);

    // A help request (F1, WM_HELP): every TApplicationEvents gets OnHelp.
    // There is no help file, so nothing else happens. True when a handler
    // said it handled the request.
    bool HelpCommand(WORD command, LONG_PTR data) override;

    // The form that has the user's attention: the modal one, else the main.
    TForm* ActiveForm() const;

  private:
    friend class TApplicationEvents;

    bool ProcessMessage(MSG& message);
    // TFormHost
    void AddForm(TForm* form) override;
    void RemoveForm(TForm* form) override;
    const std::vector<TForm*>& Forms() const override { return forms_; }
    void BeginModal(TForm* form) override { modalForms_.push_back(form); }
    void EndModal(TForm* form) override;
    void SetIconic(bool iconic) override;
    static void ReportException();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    std::string title_;
    bool terminated_ = false;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    std::vector<TForm*> modalForms_;
    std::vector<TApplicationEvents*> events_;
};

extern TApplication* Application;

// Application-wide events for one form; OnHelp(command, data, callHelp).
class TApplicationEvents {
  public:
    explicit TApplicationEvents(TForm* owner);
    ~TApplicationEvents();
    TApplicationEvents(const TApplicationEvents&) = delete;
    TApplicationEvents& operator=(const TApplicationEvents&) = delete;

    using THelpEvent = std::function<bool(WORD command, LONG_PTR data, bool& callHelp)>;
    THelpEvent OnHelp;
};
