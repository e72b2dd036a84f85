// The policies of port types 2 (USB driver) and 4 (USB printer class): the
// driver's time-outs and its answer to device removal notices.
#pragma once

void RegisterUsbPolicies();
