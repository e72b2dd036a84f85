/*
 * Maps a model's text to the value the printer stores, and that value back to its full display
 * name.
 */
#include "cli/model_names.h"

#include <cctype>

namespace {

struct Name {
    const char* Short;
    int Model;
};
// Model values as the printer stores them: 0 V, 1 III, 2 IV.
const Name kNames[] = {{"V", 0}, {"III", 1}, {"IV", 2}};
const char kFamily[] = "KV-X7310";

} // namespace

// Matching ignores case and an optional family prefix. For example "kv-x7310iv" becomes "IV" and
// gives 2. An empty text or the bare family name leaves nothing that matches, so it gives -1.
int ModelFromText(const std::string& text) {
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.compare(0, sizeof kFamily - 1, kFamily) == 0)
        upper = upper.substr(sizeof kFamily - 1);
    for (const Name& name : kNames) {
        if (upper == name.Short)
            return name.Model;
    }
    return -1;
}

// Values outside 0..2 give nullptr, which the human lines show as "-".
const char* ModelDisplayName(int model) {
    switch (model) {
    case 0:
        return "KV-X7310V";
    case 1:
        return "KV-X7310III";
    case 2:
        return "KV-X7310IV";
    default:
        return nullptr;
    }
}
