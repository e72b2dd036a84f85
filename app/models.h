// The three personalities a printer can take: the value it stores, the
// button that shows it, and the names people and scripts know it by.
#pragma once

#include "app/main_view.h"

struct ModelEntry {
    int Value;          // as written to the printer and read back as its digit
    ModelButton Button; // the main window's radio button
    const char* Name;   // "KV-X7310IV"
    const char* Short;  // "IV"
};

extern const ModelEntry kModels[3];

// The entry of a model value, null for a value no model has.
const ModelEntry* ModelByValue(int value);
const ModelEntry& ModelByButton(ModelButton button);
