// Runs the window's own conversations (Get, Set, Print Test) on one target
// after another, in this process, and turns the message box each ends with
// into a result. The port library is set up as the window sets it up, with
// or without the services stopped around the run.
#pragma once

#include "cli/console_view.h"
#include "cli/result_records.h"
#include "cli/targets.h"
#include "app/main_logic.h"
#include "seam/message_box.h"
#include "seam/override.h"

#include <functional>
#include <string>
#include <vector>

class ConversationRunner {
  public:
    explicit ConversationRunner(bool controlServices);
    ~ConversationRunner();
    ConversationRunner(const ConversationRunner&) = delete;
    ConversationRunner& operator=(const ConversationRunner&) = delete;

    // model: the model value Set writes (ignored by the others). Set reads
    // the printer's model first and leaves a printer that has it alone,
    // unless forced.
    TargetResult Run(CliCommand op, const Target& target, int model, bool force = false);

    // The row of the target under way when a stop came; no target when
    // none was.
    TargetResult Interrupted() const;

    // At a stop: closes the port a conversation has open and does the exit
    // work (transports, port library, services). Safe to call twice.
    void Abandon();

    // Blocks the conversations have handed to a port so far.
    int BlocksOffered() const { return logic_.Talk.BlocksOffered(); }

    // Progress of Set's wait, 0 to 100.
    std::function<void(int)> OnProgress;

  private:
    bool Select(const Target& target);
    // One of the window's conversations, as it ends.
    TargetResult Converse(CliCommand op, const Target& target, int model);

    ConsoleView view_;
    MainLogic logic_{view_};
    seam::Override<seam::MessageBoxes> boxes_;
    struct Box {
        std::string Text, Title;
    };
    std::vector<Box> shown_;
    int openHandle_ = -1; // the handle of the conversation under way
    TargetResult underway_; // Target and Op of the target under way
    bool torn_ = false;
};
