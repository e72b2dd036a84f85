#include "ui/font.h"

HFONT ToolkitFont(bool bold) {
    static HFONT fonts[2] = {};
    HFONT& font = fonts[bold ? 1 : 0];
    if (!font) {
        font = CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    }
    return font;
}
