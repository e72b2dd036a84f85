// The search that discover and inventory start with: the broadcast of the
// window's search (or its one request to --address), or with --range a
// sweep of every host address of the ranges.
#pragma once

#include "cli/command_line.h"
#include "net/discovery_records.h"
#include "net/dropped_answers.h"

#include <string>
#include <vector>

// The interfaces that answered, each once per address and MAC address when
// swept; the count, or a negative code of the search with what it had found
// in *found. Ctrl-C ends it early with what it found. *dropped gets the
// answers that were left out as no printer's.
int SearchNetwork(const CliRequest& request, std::vector<ONENIC>* found, DroppedAnswers* dropped);

// The line for standard error that says which answers the search left out,
// "didezir-cli: 2 answers left out (not a printer's interface): 10.0.0.5,
// 10.0.0.9"; empty when none was.
std::string DroppedAnswersLine(const DroppedAnswers& dropped);

// Writes that line, if any, to standard error.
void ReportDroppedAnswers(const DroppedAnswers& dropped);
