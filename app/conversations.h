// The three conversations with the printer: Get, Set and Print Test. Each
// runs to its end on the calling thread, closes the port on every path and
// returns its outcome; showing it is the caller's business.
#pragma once

#include "app/outcome.h"
#include "app/progress_view.h"
#include "app/reply_reader.h"
#include "port/portconfig.h"

class Conversations {
  public:
    explicit Conversations(ProgressView& progress) : progress_(progress) {}

    // port is the working record: each conversation puts the per-type
    // timeouts into it, configures every handle with it and talks on the
    // handle of its port type.
    Outcome Get(PORTCONFIG& port);
    // model: the model value written.
    Outcome Set(PORTCONFIG& port, int model);
    Outcome PrintTest(PORTCONFIG& port);

    // Set in its two halves, for a caller that holds the wait itself: the
    // first sends the new model and closes the port, ok once it is out; the
    // second, once the type's SetWaitSeconds (app/port_policies.h) have
    // passed since, reads it back. Together they put on the wire exactly
    // what Set does.
    Outcome SendSet(PORTCONFIG& port, int model);
    Outcome ReadBackSet(PORTCONFIG& port, int model);

    // Sets the per-type timeouts in port and configures handles 0..5.
    static void ApplyPortTimeouts(PORTCONFIG& port);

    // Ends a running conversation where it stands, from a message handled
    // inside it (the end of the session): its port is closed now, its
    // waits end, and it ends as FailureClass::Ended.
    void EndNow();

    // Blocks handed to a port so far: while it stands still, no byte of a
    // conversation has reached its printer.
    int BlocksOffered() const { return blocksOffered_; }

    // The conversation under way, or else the last one, has handed the new
    // model to the printer: from then on the printer may take it, whatever
    // happens to the rest of the conversation.
    bool SettingSent() const { return outcome_.SettingSent; }

  private:
    // The opening all three share: the timeouts, then OpenAndIdentify.
    bool OpenPrinter(PORTCONFIG& port);
    // Open, drain, Identify and its check. On true the port is open.
    bool OpenAndIdentify();
    // Writes one command; on failure closes the port.
    bool Send(const BYTE* bytes, int length);
    // The close after commands that get no reply; false when the transport
    // could not send them all.
    bool CloseAfterSending();
    bool ReadReply(bool (*check)(const BYTE*, int), FailureClass failure);
    // Set's read-back reply, skipping status blocks within a time limit.
    bool ReadBackModel();
    bool WriteModel(int model);
    // Set's halves, inside a conversation begun.
    bool SendSetting(PORTCONFIG& port, int model);
    void ReadBackSetting(int model);
    bool Reopen();
    void Drain(int reads);
    // Ends the conversation in failure: the port closed when open.
    bool Fail(FailureClass failure, bool close = true);
    void ReadName();
    void WaitWithProgress(int seconds);
    int ReadResponse();
    // Begins and ends every conversation.
    void Begin(const PORTCONFIG& port);
    Outcome Finish();

    ProgressView& progress_;
    BYTE receive_[kReceiveBufferSize] = {};
    int count_ = 0;
    int handle_ = -1; // of the conversation under way, -1 between them
    Outcome outcome_; // of the conversation under way, or else the last one
    int blocksOffered_ = 0;
    bool ended_ = false; // by EndNow, for good
};
