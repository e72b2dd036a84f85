// The policy of port type 3 (Ethernet): Set's longer wait, and its answer to
// the socket notices.
#pragma once

void RegisterEthernetPolicy();
