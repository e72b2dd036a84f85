// The policy of port type 5 (port handler): its library delivers bytes from
// a thread of its own, so the reply reader polls it without a rest.
#pragma once

void RegisterPortHandlerPolicy();
