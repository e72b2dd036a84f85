/*
 * Caches one font per dpi and weight, made on first request and never deleted.
 */
#include "ui/font.h"

#include "ui/dpi.h"

#include <map>
#include <utility>

HFONT ToolkitFont(bool bold, int dpi) {
    static std::map<std::pair<int, bool>, HFONT> fonts;
    // operator[] inserts a null handle for a new key; a failed CreateFontA leaves it null, so the
    // next call tries again.
    HFONT& font = fonts[{dpi, bold}];
    if (!font) {
        font = CreateFontA(-ScaledLength(11, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                           FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    }
    return font;
}
