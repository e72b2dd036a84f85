/*
 * Looks up the model table by stored value or by radio button.
 */
#include "app/models.h"

#include "app/printer_commands.h"

const ModelEntry kModels[3] = {
    {printer::kModelV, ModelButton::RadioButton5, "KV-X7310V", "V"},
    {printer::kModelIII, ModelButton::RadioButton3, "KV-X7310III", "III"},
    {printer::kModelIV, ModelButton::RadioButton4, "KV-X7310IV", "IV"},
};

const ModelEntry* ModelByValue(int value) {
    for (const ModelEntry& model : kModels) {
        if (model.Value == value)
            return &model;
    }
    return nullptr;
}

const ModelEntry& ModelByButton(ModelButton button) {
    for (const ModelEntry& model : kModels) {
        if (model.Button == button)
            return model;
    }
    // Any button not in the table falls back to the first entry, the V model.
    return kModels[0];
}
