/*
 * Turns a name into a model value by upper-casing it, dropping the family prefix and matching the
 * rest against kModels' short names.
 */
#include "fleet/model_names.h"

#include "app/models.h"

#include <cctype>

namespace {

const char kFamily[] = "KV-X7310";

} // namespace

int ModelFromText(const std::string& text) {
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "kv-x7310iv" becomes "IV" and matches; text without the prefix is compared whole.
    if (upper.compare(0, sizeof kFamily - 1, kFamily) == 0)
        upper = upper.substr(sizeof kFamily - 1);
    for (const ModelEntry& model : kModels) {
        if (upper == model.Short)
            return model.Value;
    }
    return -1;
}

const char* ModelDisplayName(int model) {
    const ModelEntry* entry = ModelByValue(model);
    return entry ? entry->Name : nullptr;
}
