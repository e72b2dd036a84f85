/*
 * Turns argv[1..] into a CliRequest in two passes. Parser::Run walks the arguments once, filling
 * the request from each option and noting which value options appeared; every other argument
 * becomes a word. ParseCommandLine then takes the first word as the command and checks the options
 * against it in a fixed order, so the error shown is the first rule broken. The remaining words
 * become targets through AddTargets. Options not known here are offered to TakeWorkerOption before
 * being refused.
 */
#include "cli/command_line.h"

#include "fleet/model_names.h"
#include "cli/target_lists.h"
#include "fleet/worker_talk.h"
#include "net/ipv4_address.h"

#include <cstdlib>
#include <cstring>

namespace {

// Accepts only 1 to 9 decimal digits, so atoi stays below 1,000,000,000 and cannot overflow int.
// Signs, spaces and trailing text are refused: "016" reads as 16, while "+5" and "1e3" fail. The
// range check is inclusive at both ends.
bool ParseCount(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::atoi(text.c_str());
    if (n < low || n > high)
        return false;
    *value = n;
    return true;
}

// Only these three take targets from the command line or --targets; every other command is refused
// when it is given any.
bool NeedsTargets(CliCommand command) {
    return command == CliCommand::Get || command == CliCommand::Set ||
           command == CliCommand::PrintTest;
}

// Keeps the argument index i_ as a member so that Value can consume the argument after an option
// and Run's loop then steps past it. The Saw flags tell an option that was given from a default
// value: "--seconds 3" equals the default but still counts as given.
class Parser {
  public:
    Parser(const std::vector<std::string>& args, CliRequest* request, std::string* error)
        : args_(args), request_(request), error_(error) {}

    bool Run(std::vector<std::string>* words) {
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& arg = args_[i_];
            // A lone "-" is longer than nothing but not than one character, so it is kept as a
            // word rather than read as an option.
            if (arg.size() > 1 && arg[0] == '-') {
                if (!Option(arg))
                    return false;
            } else {
                words->push_back(arg);
            }
        }
        return true;
    }

    // Public so that ParseCommandLine and CheckSearchOptions can read them after Run.
    bool SawModel = false;
    bool SawSeconds = false;
    bool SawRetries = false;
    bool SawRate = false;
    bool SawAddress = false;

  private:
    // "--name VALUE" or "--name=VALUE".
    bool Value(const std::string& arg, const std::string& name, std::string* value) {
        // With "--parallel=8", the value is "8", taken from the same argument. "--parallel=" gives
        // an empty value. With "--parallel" "8", i_ moves onto "8", so the loop's ++i_ skips it; a
        // name as the last argument is an error.
        if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
            *value = arg.substr(name.size() + 1);
            return true;
        }
        if (i_ + 1 >= args_.size()) {
            *error_ = name + " needs a value";
            return false;
        }
        *value = args_[++i_];
        return true;
    }

    static bool Is(const std::string& arg, const char* name) {
        const std::string n = name;
        // The name must match exactly or be followed by "=", so "--targetsX" is not taken for
        // --targets.
        return arg == n || arg.compare(0, n.size() + 1, n + "=") == 0;
    }

    bool Option(const std::string& arg) {
        std::string value;
        // The flag options are compared exactly, so "--json=1" matches none of the branches and
        // ends in the final branch.
        if (arg == "--json") {
            request_->Json = true;
        } else if (arg == "--csv") {
            request_->Csv = true;
        } else if (Is(arg, "--targets")) {
            if (!Value(arg, "--targets", &value))
                return false;
            // Reached by "--targets=", whose value is empty.
            if (value.empty()) {
                *error_ = "--targets needs a file name (- for standard input)";
                return false;
            }
            request_->TargetFiles.push_back(value);
        } else if (arg == "--force") {
            request_->Force = true;
        } else if (arg == "--check") {
            request_->Check = true;
        } else if (arg == "--help" || arg == "-h") {
            request_->Help = true;
        } else if (arg == "--version") {
            request_->Version = true;
        } else if (Is(arg, "--parallel")) {
            if (!Value(arg, "--parallel", &value))
                return false;
            // A repeated --parallel, --seconds, --retries, --rate or --address simply overwrites
            // the earlier value, so the last one wins.
            if (!ParseCount(value, 1, kMaxParallel, &request_->Parallel)) {
                *error_ = "--parallel takes a number from 1 to " + std::to_string(kMaxParallel);
                return false;
            }
        } else if (Is(arg, "--seconds")) {
            if (!Value(arg, "--seconds", &value))
                return false;
            if (!ParseCount(value, 0, kMaxDiscoverSeconds, &request_->Seconds)) {
                *error_ =
                    "--seconds takes a number from 0 to " + std::to_string(kMaxDiscoverSeconds);
                return false;
            }
            SawSeconds = true;
        } else if (Is(arg, "--retries")) {
            if (!Value(arg, "--retries", &value))
                return false;
            if (!ParseCount(value, 0, kMaxRetries, &request_->Retries)) {
                *error_ = "--retries takes a number from 0 to " + std::to_string(kMaxRetries);
                return false;
            }
            SawRetries = true;
        } else if (Is(arg, "--rate")) {
            if (!Value(arg, "--rate", &value))
                return false;
            if (!ParseCount(value, 1, kMaxSweepRate, &request_->Rate)) {
                *error_ = "--rate takes a number from 1 to " + std::to_string(kMaxSweepRate);
                return false;
            }
            SawRate = true;
        } else if (Is(arg, "--range")) {
            // --range may repeat; each occurrence adds its ranges to those already parsed.
            return Value(arg, "--range", &value) && AddRanges(value);
        } else if (Is(arg, "--address")) {
            return Value(arg, "--address", &value) && SetAddress(value);
        } else if (Is(arg, "--model")) {
            if (!Value(arg, "--model", &value))
                return false;
            const int model = ModelFromText(value);
            // ModelFromText reports an unknown model as a negative value.
            if (model < 0) {
                *error_ = "unknown model \"" + value + "\" (V, IV or III)";
                return false;
            }
            // Repeating the same model, as in "--model V --model V", is accepted; only two
            // different models are refused.
            if (SawModel && model != request_->Model) {
                *error_ = std::string("--model given twice: ") + ModelDisplayName(request_->Model) +
                          " and " + ModelDisplayName(model);
                return false;
            }
            request_->Model = model;
            SawModel = true;
        } else {
            // How the tool starts itself for its printers; not for people.
            bool ok = false;
            // Lets the worker options use Value, including its advance of i_ past a separate
            // value.
            const auto workerValue = [&](const char* name, std::string* text) {
                return Value(arg, name, text);
            };
            // When TakeWorkerOption claims the option, its verdict in ok becomes the result;
            // otherwise the option is unknown.
            if (TakeWorkerOption(arg, workerValue, request_, &ok))
                return ok;
            *error_ = "unknown option " + arg;
            return false;
        }
        return true;
    }

    bool AddRanges(const std::string& text) {
        std::vector<AddressRange> ranges;
        // ParseAddressRanges puts its reason in error_, which is then prefixed with the option's
        // name.
        if (!ParseAddressRanges(text, &ranges, error_)) {
            *error_ = "--range: " + *error_;
            return false;
        }
        request_->Ranges.insert(request_->Ranges.end(), ranges.begin(), ranges.end());
        // The limit applies to all ranges gathered so far, so several --range options together
        // cannot exceed it, not just each one alone.
        const uint64_t covered = AddressesCovered(request_->Ranges);
        if (covered > kSweepAddressLimit) {
            *error_ = "--range covers " + std::to_string(covered) +
                      " addresses; one run covers at most " + std::to_string(kSweepAddressLimit);
            return false;
        }
        return true;
    }

    // --address follows a target's rule (no leading zeros), so that an
    // address means the same printer on either side of the tool.
    bool SetAddress(const std::string& text) {
        Ipv4Address address;
        if (ParseIpv4(text, LeadingZeros::Refused, &address) != AddressRefusal::None) {
            *error_ = "--address takes an IPv4 address A.B.C.D";
            return false;
        }
        // Stored in network order, replacing the default 0xFFFFFFFF.
        request_->Address = address.NetworkOrder();
        SawAddress = true;
        return true;
    }

    // A reference, so the argument vector must outlive the Parser; ParseCommandLine's args does.
    const std::vector<std::string>& args_;
    CliRequest* request_;
    std::string* error_;
    size_t i_ = 0;
};

bool TakeCommand(const std::string& word, CliRequest* request, std::string* error) {
    // As port names are: "GET" and "Get" are get.
    request->Command = CommandNamed(word);
    // CommandNamed yields None for a word that names no command.
    if (request->Command != CliCommand::None)
        return true;
    *error = "unknown command \"" + word + "\"";
    return false;
}

bool CsvCommand(CliCommand command) {
    // Ports is the only command without CSV output.
    return command != CliCommand::Ports;
}

bool Searches(CliCommand command) {
    return command == CliCommand::Discover || command == CliCommand::Inventory;
}

// The options of the network search and of retries go with their commands.
bool CheckSearchOptions(const Parser& parser, const CliRequest& request, std::string* error) {
    const CliCommand command = request.Command;
    // A sweep is recognised by ranges having been gathered, not by a flag of its own.
    const bool sweeps = !request.Ranges.empty();
    if ((sweeps || parser.SawAddress) && !Searches(command)) {
        *error = std::string(sweeps ? "--range" : "--address") +
                 " goes only with discover and inventory";
        return false;
    }
    if (sweeps && parser.SawAddress) {
        *error = "--range and --address cannot be used together";
        return false;
    }
    if (parser.SawRate && !sweeps) {
        *error = "--rate goes only with --range";
        return false;
    }
    // --retries is refused with discover and ports but accepted with get, set, print-test and
    // inventory.
    if (parser.SawRetries && (command == CliCommand::Discover || command == CliCommand::Ports)) {
        *error = "--retries goes with get, set, print-test and inventory";
        return false;
    }
    return true;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, const PORTCONFIG& base,
                      CliRequest* request, std::string* error) {
    *request = CliRequest();
    Parser parser(args, request, error);
    std::vector<std::string> words;
    // Stops at the first bad option; later arguments are not examined.
    if (!parser.Run(&words))
        return false;
    // COMMAND --help is that command's help; a word that is no command is
    // as wrong there as anywhere.
    if (request->Help)
        return words.empty() || TakeCommand(words[0], request, error);
    if (request->Version)
        return true;
    if (words.empty()) {
        *error = "no command given";
        return false;
    }
    if (!TakeCommand(words[0], request, error))
        return false;
    const CliCommand command = request->Command;
    // For example, "ports COM3" or "discover --targets list.txt" is refused here.
    if (!NeedsTargets(command) && (words.size() > 1 || !request->TargetFiles.empty())) {
        *error = std::string(CommandName(command)) + " takes no target";
        return false;
    }
    if (request->Json && request->Csv) {
        *error = "--json and --csv cannot be used together";
        return false;
    }
    if (request->Csv && !CsvCommand(command)) {
        *error = "--csv goes with get, set, print-test, discover and inventory";
        return false;
    }
    // Targets is still empty at this point, so a command that needs targets fails only when no
    // target word and no --targets file was given. With files to come, the count is checked again
    // after they have been read.
    if (words.size() < 2 && request->TargetFiles.empty() && !CheckTargetCount(*request, error))
        return false;
    // Refuses both set without --model and --model with any other command.
    if (parser.SawModel != (command == CliCommand::Set)) {
        *error = command == CliCommand::Set ? "set needs --model V, IV or III"
                                            : "--model goes only with set";
        return false;
    }
    if (request->Force && command != CliCommand::Set) {
        *error = "--force goes only with set";
        return false;
    }
    if (request->Check && command != CliCommand::Set) {
        *error = "--check goes only with set";
        return false;
    }
    if (request->Check && request->Force) {
        *error = "--check writes nothing, so --force has nothing to force";
        return false;
    }
    if (parser.SawSeconds && command != CliCommand::Discover && command != CliCommand::Inventory) {
        *error = "--seconds goes only with discover and inventory";
        return false;
    }
    if (!CheckSearchOptions(parser, *request, error))
        return false;
    // Worker comes from the WorkerOptions base. Two words means the command plus exactly one
    // target.
    if (request->Worker && (words.size() != 2 || !request->TargetFiles.empty())) {
        // The first target comes on the command line, the rest one by one
        // on standard input.
        *error = "a worker takes exactly one target on its command line";
        return false;
    }
    std::vector<TargetLine> named;
    // Each target word is numbered by its position among the words, starting at 1 for the first
    // target.
    for (size_t i = 1; i < words.size(); ++i)
        named.push_back({static_cast<int>(i), words[i]});
    return AddTargets(named, "", base, &request->Targets, error);
}

bool CheckTargetCount(const CliRequest& request, std::string* error) {
    if (NeedsTargets(request.Command) && request.Targets.empty()) {
        *error = std::string(CommandName(request.Command)) + " needs at least one target";
        return false;
    }
    return true;
}

