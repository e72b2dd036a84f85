// The three personalities by the names people and scripts use for them.
#pragma once

#include <string>

// "V", "IV", "III" or the full "KV-X7310IV", any case: the model value
// written to the printer (0 V, 1 III, 2 IV), or -1 for anything else.
int ModelFromText(const std::string& text);

// "KV-X7310V", "KV-X7310III" or "KV-X7310IV" for a model value 0, 1 or 2.
const char* ModelDisplayName(int model);
