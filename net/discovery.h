// Finds the printers' network interfaces with one broadcast and keeps the
// answers in a process-wide list for the Add Port dialog.
#pragma once

#include "net/discovery_records.h"
#include "net/dropped_answers.h"

#include <cstdint>
#include <functional>
#include <vector>

extern std::vector<ONENIC> NicList;

constexpr int kNicNoRecord = -1;
constexpr int kNicSocketFailed = -2;
constexpr int kNicSendFailed = -4;
constexpr int kNicReceiveFailed = -5;
constexpr int kNicBadIndex = -9;

constexpr int kNicListLimit = 1024;
constexpr unsigned long kSearchLimitMs = 30000;

int StartupNetwork();
// Sends the discovery request to address (network byte order) and collects
// answers until none has come for quietSeconds (5 when 0). A search never
// lasts longer than kSearchLimitMs and lists at most kNicListLimit records,
// each interface (its address and MAC address) once, from answers that
// came from the protocol's port; the sender may be on any subnet.
// stopped, when given, is asked several times a second; once it says true
// the search ends with what it has found so far. dropped, when given, is
// emptied and then counts the answers the acceptance rule left out.
int SearchNics(uint32_t address, int quietSeconds,
               const std::function<bool()>& stopped = std::function<bool()>(),
               DroppedAnswers* dropped = nullptr);
int GetFoundNic(unsigned index, FOUNDNIC* record);
