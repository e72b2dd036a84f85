// Runs the logic's conversations (Get, Set, Print Test) on one target after
// another, in this process, and turns the outcome of each into a result.
// The port library is set up as the window sets it up, with or without the
// services stopped around the run.
#pragma once

#include "fleet/result_records.h"
#include "fleet/target.h"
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

    // How Set goes; set before the first Run.
    bool Force = false; // write even where the printer has the model
    bool Check = false; // read the model and say whether it would change; write nothing
    // Stop once the new model is out and the port closed: the result says
    // the read-back is due (ReadBackDue), and ReadBack does it later.
    bool DefersReadBack = false;

    // op: Get, Set or PrintTest. model: the model value Set writes (ignored
    // by the others). Set reads the printer's model first and leaves a
    // printer that has it alone, unless forced.
    TargetResult Run(CliCommand op, const Target& target, int model);
    // The second half of a Set run with DefersReadBack, once its wait has
    // passed.
    TargetResult ReadBack(const Target& target, int model);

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

    enum class Talk { Get, Set, SendSet, ReadBackSet, PrintTest };
    // One conversation, as it ends.
    TargetResult Converse(Talk talk, const Target& target, int model);
    // Turns the model read into the check's row.
    static void Checked(TargetResult* read, int model);

    Progress progress_{OnProgress};
    Conversations talk_{progress_};
    ExclusiveAccess access_;
    TargetResult underway_; // Target and Op of the target under way
    bool torn_ = false;
};
