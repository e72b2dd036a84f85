// The policies of port types 0 (serial) and 1 (parallel): the time-outs
// they run under.
#pragma once

void RegisterSerialPolicies();
