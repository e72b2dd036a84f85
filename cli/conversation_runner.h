// Runs the logic's conversations (Get, Set, Print Test) on one target after
// another, in this process, and turns the outcome of each into a result.
// The port library is set up as the window sets it up, with or without the
// services stopped around the run.
#pragma once

#include "cli/result_records.h"
#include "cli/targets.h"
#include "app/conversations.h"
#include "app/exclusive_access.h"
#include "app/progress_view.h"

#include <functional>

class ConversationRunner {
  public:
    explicit ConversationRunner(bool controlServices);
    ~ConversationRunner();
    ConversationRunner(const ConversationRunner&) = delete;
    ConversationRunner& operator=(const ConversationRunner&) = delete;

    // op: Get, Set or PrintTest. model: the model value Set writes (ignored
    // by the others). Set reads the printer's model first and leaves a
    // printer that has it alone, unless forced.
    TargetResult Run(CliCommand op, const Target& target, int model, bool force = false);

    // The row of the target under way when a stop came; no target when
    // none was.
    TargetResult Interrupted() const;

    // At a stop: closes the port a conversation has open and does the exit
    // work (transports, port library, services). Safe to call twice.
    void Abandon();

    // Blocks the conversations have handed to a port so far.
    int BlocksOffered() const { return talk_.BlocksOffered(); }

    // Progress of Set's wait, 0 to 100.
    std::function<void(int)> OnProgress;

  private:
    // Set's progress, to OnProgress; the Ethernet transport's notification
    // window, which lives on this thread, served meanwhile.
    class Progress : public ProgressView {
      public:
        explicit Progress(const std::function<void(int)>& onProgress) : on_(onProgress) {}
        void SetProgress(int position) override;
        bool ShowsProgress() override { return static_cast<bool>(on_); }
        void ProcessMessages() override;
        int Last = -1;

      private:
        const std::function<void(int)>& on_;
    };

    // One conversation, as it ends.
    TargetResult Converse(CliCommand op, const Target& target, int model);

    Progress progress_{OnProgress};
    Conversations talk_{progress_};
    ExclusiveAccess access_;
    TargetResult underway_; // Target and Op of the target under way
    bool torn_ = false;
};
