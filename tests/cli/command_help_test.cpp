// What --help prints, for the tool and for each command.
#include "cli/command_help.h"

#include "tests/cli/sample_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every option OptionsListed can recognise. An option that a help text shows but that is missing
// here is never reported, so a command's expected list would then come out short and the
// comparison would fail.
const char* const kEveryOption[] = {"--targets", "--model", "--force", "--check",  "--json",
                                    "--csv",     "--parallel", "--retries", "--seconds",
                                    "--range",   "--rate",  "--address", "--help"};

// One command's expected help. The options are compared as an ordered vector, so they must appear
// in the help in this order as well as in this number.
struct CommandRow {
    CliCommand command;
    const char* firstLine;
    std::vector<std::string> options; // exactly these, one line each
    // Matched as a substring right after "Exit status: ", so a leading part is enough; the
    // Inventory row ends at a comma for that reason.
    const char* exits;                // a part of the exit status line
};

// command, first line, its options, its exit statuses
const CommandRow kCommands[] = {
    {CliCommand::Ports, "Usage: didezir-cli ports [--json]", {"--json", "--help"},
     "0 the ports were listed, 2 usage error."},
    {CliCommand::Discover, "Usage: didezir-cli discover [OPTIONS]",
     {"--seconds", "--range", "--rate", "--address", "--json", "--csv", "--help"},
     "0 the search ended, 1 it failed or was interrupted, 2 usage error."},
    {CliCommand::Get, "Usage: didezir-cli get [OPTIONS] TARGET...",
     {"--targets", "--json", "--csv", "--parallel", "--retries", "--help"},
     "0 every target succeeded, 1 at least one failed, 2 usage error."},
    {CliCommand::Set, "Usage: didezir-cli set --model V|IV|III [OPTIONS] TARGET...",
     {"--model", "--force", "--check", "--targets", "--json", "--csv", "--parallel", "--retries",
      "--help"},
     "0 every target succeeded, 1 at least one failed, 2 usage error;\nwith --check, 0 every "
     "printer was read and none would change, 3 every printer\nwas read and at least one would "
     "change."},
    {CliCommand::PrintTest, "Usage: didezir-cli print-test [OPTIONS] TARGET...",
     {"--targets", "--json", "--csv", "--parallel", "--retries", "--help"},
     "0 every target succeeded, 1 at least one failed, 2 usage error."},
    {CliCommand::Inventory, "Usage: didezir-cli inventory [OPTIONS]",
     {"--seconds", "--range", "--rate", "--address", "--json", "--csv", "--parallel",
      "--retries", "--help"},
     "0 every Get succeeded (or no printer answered), 1 one failed,"},
};

// The lines that describe an option: they begin with it, after the indent.
std::vector<std::string> OptionsListed(const std::vector<std::string>& lines) {
    // Gathered in the order the lines come, so the comparison with a row's options also checks
    // their order in the help text.
    std::vector<std::string> listed;
    for (const std::string& line : lines) {
        for (const char* option : kEveryOption) {
            // Exactly two spaces of indent and one space after the option: "  --retries N" counts,
            // while "  --retries=N" or an option named inside a sentence does not.
            const std::string start = std::string("  ") + option + " ";
            if (line.compare(0, start.size(), start) == 0)
                listed.push_back(option);
        }
    }
    return listed;
}

// For each command: the first line must match exactly, the listed options must match in order, the
// exit text must be present, and no line may be wider than 79 characters.
TEST(CommandHelp, EachCommandHasItsUsageItsOptionsAndItsExits) {
    for (const CommandRow& r : kCommands) {
        const std::string help = CommandHelp(r.command);
        const std::vector<std::string> lines = TextLines(help);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(r.firstLine, lines[0]);
        EXPECT_EQ(r.options, OptionsListed(lines)) << r.firstLine;
        // Searched in the whole text, not line by line, so Set's expected exits, which hold "\n",
        // must be wrapped at exactly the same places as the help.
        EXPECT_NE(std::string::npos, help.find(std::string("Exit status: ") + r.exits))
            << r.firstLine;
        // A line of 80 characters or more fails, which keeps the help within an 80-column console.
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(CommandHelp, TheToolsHelpListsEveryCommandOnALineOfItsOwn) {
    const std::string help = GeneralHelp();
    const std::vector<std::string> lines = TextLines(help);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Usage: didezir-cli COMMAND [OPTIONS] [TARGET...]", lines[0]);
    // Each summary must equal a whole line, with its two-space indent and the padding that lines
    // the descriptions up in one column.
    const char* const summaries[] = {
        "  ports       the ports this machine offers",
        "  discover    search the network, one printer a line",
        "  get         read each printer's model and name",
        "  set         change the model where it differs, wait for the restart",
        "  print-test  print the test line",
        "  inventory   search, then get every printer found",
    };
    for (const char* summary : summaries)
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), summary)) << summary;
    // The trailing "\n" is part of the match, so this sentence must end its own line.
    EXPECT_NE(std::string::npos,
              help.find("Run 'didezir-cli COMMAND --help' for a command's options.\n"));
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 79u) << line;
}

} // namespace
