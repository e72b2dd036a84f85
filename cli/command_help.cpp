/*
 * Builds the --help texts from two tables. kOptions gives each option its one line, and Entries
 * gives each command its arguments, summary, option list, notes and exit statuses. GeneralHelp
 * lists every entry's command word beside its summary. CommandHelp finds the command's entry and
 * prints the usage line, the capitalised summary, the option lines in the entry's order, any notes
 * and the exit text. A command with no entry gets the general list instead.
 */
#include "cli/command_help.h"

#include <cctype>
#include <vector>

namespace {

// An option's key. A command's help prints its options in the order its entry lists them, not in
// the order of this enum.
enum class Opt {
    Targets,
    Model,
    Force,
    Check,
    Json,
    Csv,
    Parallel,
    Retries,
    Seconds,
    Range,
    Rate,
    Address,
    Help
};

struct OptionHelp {
    Opt Option;
    const char* Text; // the option and its one line, in columns
};

// Each text pads the option and its argument to 19 columns so that the descriptions line up.
// OptionLine searches this array linearly, so an Opt with no row here prints nothing.
const OptionHelp kOptions[] = {
    {Opt::Targets, "--targets FILE     more targets, one a line (- reads standard input)"},
    {Opt::Model, "--model V|IV|III   the model to write"},
    {Opt::Force, "--force            write and restart even printers that have the model"},
    {Opt::Check, "--check            write nothing; say whether each printer would change"},
    {Opt::Json, "--json             one JSON object per line, ASCII only"},
    {Opt::Csv, "--csv              a header row, then one CSV row per line (CRLF), ASCII only"},
    {Opt::Parallel, "--parallel N       at most N printers at once (1 to 256, default 16)"},
    {Opt::Retries, "--retries N        retry a failed open after 1 s, 2 s, 4 s ... (0 to 10)"},
    {Opt::Seconds, "--seconds N        end the search N s after the last answer (0 to 30)"},
    {Opt::Range, "--range CIDR,...   ask every host address of the ranges (at most 65536)"},
    {Opt::Rate, "--rate N           with --range: N requests a second (default 1000)"},
    {Opt::Address, "--address A.B.C.D  send the one search request there, not to all"},
    {Opt::Help, "--help             this text"},
};

// Shared as the Notes of get, set and print-test.
const char kTargetForms[] =
    "TARGET is a port as the utility's port list names it: an IPv4 address or a\n"
    "host name, resolved once (Ethernet, several at once), COM3 or\n"
    "COM3:SPEED[,PARITY] (serial, e.g. COM3:9600,E), LPT1 (parallel), USB-000\n"
    "(the maker's USB driver). Local ports run one at a time, with the print\n"
    "spooler and the maker's services stopped.\n";

// Shared by get and print-test; set has its own exit text because --check adds status 3.
const char kTargetExits[] =
    "Exit status: 0 every target succeeded, 1 at least one failed, 2 usage error.\n";

// CommandHelp appends Exits without a null check, and every entry below gives one; a null Notes
// only drops the notes paragraph.
struct CommandHelpEntry {
    CliCommand Command;
    const char* Arguments; // after the command word on the usage line
    const char* Summary;   // its line in the list of commands
    std::vector<Opt> Options;
    const char* Notes; // what the options do not say, or null
    const char* Exits;
};

const std::vector<CommandHelpEntry>& Entries() {
    // Built on the first call and kept for the run. The entries' order is the order GeneralHelp
    // lists the commands; CliCommand::None has no entry.
    static const std::vector<CommandHelpEntry> entries = {
        {CliCommand::Ports, "[--json]", "the ports this machine offers",
         {Opt::Json, Opt::Help}, nullptr, "Exit status: 0 the ports were listed, 2 usage error.\n"},
        {CliCommand::Discover, "[OPTIONS]", "search the network, one printer a line",
         {Opt::Seconds, Opt::Range, Opt::Rate, Opt::Address, Opt::Json, Opt::Csv, Opt::Help},
         "The search ends after 30 s in any case; Ctrl-C ends it with what it found.\n",
         "Exit status: 0 the search ended, 1 it failed or was interrupted, 2 usage error.\n"},
        {CliCommand::Get, "[OPTIONS] TARGET...", "read each printer's model and name",
         {Opt::Targets, Opt::Json, Opt::Csv, Opt::Parallel, Opt::Retries, Opt::Help},
         kTargetForms, kTargetExits},
        {CliCommand::Set, "--model V|IV|III [OPTIONS] TARGET...",
         "change the model where it differs, wait for the restart",
         {Opt::Model, Opt::Force, Opt::Check, Opt::Targets, Opt::Json, Opt::Csv, Opt::Parallel,
          Opt::Retries, Opt::Help},
         kTargetForms,
         "Exit status: 0 every target succeeded, 1 at least one failed, 2 usage error;\n"
         "with --check, 0 every printer was read and none would change, 3 every printer\n"
         "was read and at least one would change.\n"},
        {CliCommand::PrintTest, "[OPTIONS] TARGET...", "print the test line",
         {Opt::Targets, Opt::Json, Opt::Csv, Opt::Parallel, Opt::Retries, Opt::Help},
         kTargetForms, kTargetExits},
        {CliCommand::Inventory, "[OPTIONS]", "search, then get every printer found",
         {Opt::Seconds, Opt::Range, Opt::Rate, Opt::Address, Opt::Json, Opt::Csv, Opt::Parallel,
          Opt::Retries, Opt::Help},
         nullptr,
         "Exit status: 0 every Get succeeded (or no printer answered), 1 one failed,\n"
         "2 usage error.\n"},
    };
    return entries;
}

// Indents the option two spaces under "Options:". An Opt missing from kOptions yields an empty
// string, so its line silently disappears.
std::string OptionLine(Opt option) {
    for (const OptionHelp& o : kOptions) {
        if (o.Option == option)
            return std::string("  ") + o.Text + "\n";
    }
    return std::string();
}

} // namespace

std::string GeneralHelp() {
    std::string text = "Usage: didezir-cli COMMAND [OPTIONS] [TARGET...]\n"
                       "Gets, sets and test-prints KV-X7310V printers, many at once.\n"
                       "\n"
                       "Commands:\n";
    for (const CommandHelpEntry& e : Entries()) {
        std::string word = CommandName(e.Command);
        // Pads the word to 12 columns so the summaries line up: "get" gets nine spaces. A name of
        // 12 characters or more would be cut to 12 and run straight into its summary.
        word.resize(12, ' ');
        text += "  " + word + e.Summary + "\n";
    }
    return text + "\n"
                  "Run 'didezir-cli COMMAND --help' for a command's options.\n"
                  "didezir-cli --version prints the version.\n";
}

std::string CommandHelp(CliCommand command) {
    for (const CommandHelpEntry& e : Entries()) {
        if (e.Command != command)
            continue;
        std::string summary = e.Summary;
        // The unsigned char cast keeps toupper defined for bytes above 127. Every summary in the
        // table is non-empty, so index 0 exists. For example, "read each printer's model and name"
        // becomes "Read each printer's model and name." once the period is added.
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
        std::string text = std::string("Usage: didezir-cli ") + CommandName(command) + " " +
                           e.Arguments + "\n" + summary + ".\n\nOptions:\n";
        for (Opt option : e.Options)
            text += OptionLine(option);
        if (e.Notes)
            text += std::string("\n") + e.Notes;
        // A blank line separates the option list (or the notes) from the exit statuses.
        return text + "\n" + e.Exits;
    }
    // Reached only for a command with no entry, such as None.
    return GeneralHelp();
}
