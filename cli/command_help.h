// What --help prints: the list of commands, or one command's usage, its
// options and its exit statuses. Every text comes from one table of
// commands and one of options, so a command and its help cannot drift
// apart.
#pragma once

#include "fleet/commands.h"

#include <string>

// didezir-cli --help: one line per command.
std::string GeneralHelp();

// didezir-cli COMMAND --help.
std::string CommandHelp(CliCommand command);
