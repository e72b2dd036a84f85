// The simulated printer's command interpreter, independent of how bytes reach
// it: feed it what the host sent, send back what it returns. The TCP
// simulator and the serial tests (over a pseudo-terminal) both drive it.
//
//   PrinterEngine engine(options);
//   std::string reply = engine.Feed(bytes, n);
//   if (engine.TakeRestart()) { /* drop the line, come back later */ }
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// Personalities as the printer stores them in its setting 127.
enum PrinterModel { kModelV = 0, kModelIII = 1, kModelIV = 2 };

// The name text the printer reports for a personality, e.g. "KV-X7310V".
const char* ModelName(int model);

struct PrinterOptions {
    int Model = kModelV;
    // The name reply's text; empty for the personality's own name.
    std::string NameText;
    // Faults a test can switch on.
    bool Silent = false;              // receives and logs, never answers
    bool XonXoffInReplies = false;    // an XOFF and an XON inside every reply
    bool StatusBeforeReplies = false; // a four-byte status block before every reply
    bool OverlongNameText = false;    // the name reply text runs past 1024 bytes
    bool Garbage = false;             // every reply is replaced by noise of the same length
    bool RefuseNewModel = false;      // restarts with the old personality
    bool WrongIdentify = false;       // identifies as another printer
    // Once restarted, answers nothing but status blocks and keeps sending
    // them while idle (IdleOutput), without end.
    bool EndlessStatusAfterRestart = false;
    // Once restarted, the read model reply carries this byte in place of the
    // model digit; -1 for the true digit.
    int ReadBackByte = -1;
};

// The four-byte status block sent before replies in that fault mode.
extern const char kStatusBlock[4];

class PrinterEngine {
  public:
    explicit PrinterEngine(const PrinterOptions& options = PrinterOptions());

    // Takes bytes from the host, in any split, and returns the reply bytes
    // they caused (empty when none). Bytes after Leave setup are dropped:
    // the printer is restarting.
    std::string Feed(const void* bytes, size_t length);
    std::string Feed(const std::string& bytes) { return Feed(bytes.data(), bytes.size()); }

    // True once after Leave setup: the printer has restarted and the caller
    // should behave as a restarting printer would (drop the connection,
    // stay deaf for a while). The new personality is already in effect and
    // the next Feed is taken as by a freshly started printer.
    bool TakeRestart();

    // What the printer sends unasked while the host is quiet (empty unless
    // a fault mode makes it chatter).
    std::string IdleOutput() const;

    int Model() const { return options_.Model; }
    int Restarts() const { return restarts_; }
    // How many identify commands it has answered (or would have, silent).
    int Identifies() const { return identifies_; }
    bool InSetup() const { return inSetup_; }
    // Every byte ever received, in order.
    const std::string& Received() const { return received_; }
    // Text the printer printed (each test text line up to and including LF).
    const std::string& Printed() const { return printed_; }
    PrinterOptions& Options() { return options_; }

  private:
    size_t CommandLength() const;
    void Execute(const std::string& command, std::string& out);
    void Reply(std::string text, std::string& out) const;

    PrinterOptions options_;
    std::string received_;
    std::string printed_;
    std::string pending_; // bytes of a command not yet complete
    bool inSetup_ = false;
    int storedModel_ = -1; // written in setup, taken over at restart
    bool restartPending_ = false;
    int restarts_ = 0;
    int identifies_ = 0;
};

} // namespace sim
