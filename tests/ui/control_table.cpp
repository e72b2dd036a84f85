/*
 * Writes a window tree out as text lines and compares them with lines kept in a file. Describe
 * walks depth-first from the given window through each child in GetWindow order, and builds one
 * line per window from its class, text, rectangle, styles, font and class-specific state.
 * KeptTable can record a table and then reads the file back. ExpectKeptTable first checks the font
 * and dpi the tables depend on, then reports TableDifferences.
 */
#include "tests/ui/control_table.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace ui_testing {

namespace {

std::string Text(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Each format uses as many of the four numbers as it names; the rest are passed and ignored. Lines
// are cut at 127 characters.
std::string Format(const char* format, long a, long b = 0, long c = 0, long d = 0) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    return line;
}

std::string FontOf(HWND window) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    LOGFONTA face = {};
    // A control left with the system font returns no font from WM_GETFONT.
    if (!font || !GetObjectA(font, sizeof face, &face)) {
        return " font none";
    }
    // For example, Tahoma at height -11 and weight 400 gives " font Tahoma -11/400".
    return std::string(" font ") + face.lfFaceName +
           Format(" %ld/%ld", face.lfHeight, face.lfWeight);
}

std::string ComboState(HWND combo) {
    auto count = static_cast<long>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    std::string state = Format(" items %ld selected %ld item height %ld", count,
                               static_cast<long>(SendMessageA(combo, CB_GETCURSEL, 0, 0)),
                               static_cast<long>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0)));
    for (long i = 0; i < count; ++i) {
        char item[128] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        state += std::string(" [") + item + "]";
    }
    return state;
}

// What the control's class keeps beyond text and style.
std::string ClassState(HWND window, const std::string& kind) {
    // Classes are matched by exact class name; any other class adds nothing to the line.
    if (kind == "Button") {
        return Format(" check %ld", static_cast<long>(SendMessageA(window, BM_GETCHECK, 0, 0)));
    }
    if (kind == "ComboBox") {
        return ComboState(window);
    }
    if (kind == "Edit") {
        return Format(" limit %ld", static_cast<long>(SendMessageA(window, EM_GETLIMITTEXT, 0, 0)));
    }
    if (kind == PROGRESS_CLASSA) {
        PBRANGE range = {};
        SendMessageA(window, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        return Format(" range %ld..%ld position %ld", range.iLow, range.iHigh,
                      static_cast<long>(SendMessageA(window, PBM_GETPOS, 0, 0)));
    }
    if (kind == WC_TABCONTROLA) {
        return Format(" tabs %ld selected %ld rows %ld",
                      static_cast<long>(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0)),
                      static_cast<long>(SendMessageA(window, TCM_GETCURSEL, 0, 0)),
                      static_cast<long>(SendMessageA(window, TCM_GETROWCOUNT, 0, 0)));
    }
    return std::string();
}

void Describe(HWND parent, HWND window, int depth, std::vector<std::string>& lines) {
    RECT r = {};
    GetWindowRect(window, &r);
    // Children are placed in their parent's client coordinates. The root window has no parent
    // here, so its client rectangle is used and it always sits at 0,0: a 400x300 client writes "at
    // 0,0 size 400x300".
    if (parent) {
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    } else {
        RECT client = {};
        GetClientRect(window, &client);
        r = client;
    }
    std::string kind = ClassOf(window);
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += kind + " \"" + Text(window) + "\"";
    line += Format(" at %ld,%ld size %ldx%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    line += Format(" style %08lx ex %08lx", static_cast<long>(GetWindowLongA(window, GWL_STYLE)),
                   static_cast<long>(GetWindowLongA(window, GWL_EXSTYLE)));
    line += FontOf(window) + ClassState(window, kind);
    lines.push_back(line);
    // Children come in GetWindow's order, each with its whole subtree before the next sibling.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        Describe(window, child, depth + 1, lines);
    }
}

std::string KeptPath(const std::string& name) {
    // Turns the source path into a Z: drive path with backslashes: a source dir /src/d and the
    // name main.txt give Z:\src\d\tests\main.txt.
    std::string path = "Z:" DIDEZIR_SOURCE_DIR "/tests/" + name;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

} // namespace

std::vector<std::string> ControlTable(HWND window) {
    std::vector<std::string> lines;
    Describe(nullptr, window, 0, lines);
    return lines;
}

std::vector<std::string> KeptTable(const std::string& name, const std::vector<std::string>& now) {
    std::string path = KeptPath(name);
    // Recording replaces the whole file before it is read back, so the table returned then is the
    // one just given.
    if (std::getenv("DIDEZIR_RECORD_TABLES")) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : now) {
            out << line << '\n';
        }
    }
    std::vector<std::string> kept;
    // A missing file leaves the stream failed, so kept stays empty. Binary mode leaves line ends
    // untranslated, and getline drops each '\n'.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        kept.push_back(line);
    }
    return kept;
}

namespace {

struct FaceNames {
    std::string Family, Full;
};

// The face "Tahoma" resolves to, as the windows make it.
FaceNames TahomaResolvesTo(bool bold) {
    HDC screen = GetDC(nullptr);
    // A height of -11 asks for an 11-pixel character height rather than a cell height.
    HFONT font = CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    HGDIOBJ old = SelectObject(screen, font);
    // The outline metrics and the strings they point to share this buffer.
    alignas(OUTLINETEXTMETRICA) char metrics[2048] = {};
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics);
    // Kept when the call fails, so the full name then never matches the expected one.
    FaceNames names = {"a face without outline metrics", ""};
    if (GetOutlineTextMetricsA(screen, sizeof metrics, outline)) {
        // The name fields hold offsets from the start of the structure, not addresses, so they are
        // added to the buffer's start.
        names = {metrics + reinterpret_cast<size_t>(outline->otmpFamilyName),
                 metrics + reinterpret_cast<size_t>(outline->otmpFullName)};
    }
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return names;
}

} // namespace

std::string SurroundingsDiffer(int screenDpi) {
    std::string found;
    // weight, the face's full name in Wine's own Tahoma
    const std::pair<bool, const char*> faces[] = {{false, "Wine Tahoma Regular"},
                                                  {true, "Wine Tahoma Bold"}};
    for (const auto& face : faces) {
        FaceNames names = TahomaResolvesTo(face.first);
        // Each weight adds its own sentence, naming the family it found instead.
        if (names.Full != face.second) {
            found += std::string(face.first ? "Bold " : "") + "Tahoma resolves to " +
                     names.Family + ", expected Wine's Tahoma. ";
        }
    }
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // At 120 dpi with 96 expected, this adds "The screen is at 120 dpi, expected 96. ".
    if (dpi != screenDpi) {
        found += "The screen is at " + std::to_string(dpi) + " dpi, expected " +
                 std::to_string(screenDpi) + ". ";
    }
    return found;
}

void ExpectKeptTable(HWND window, const std::string& name, int screenDpi) {
    // Checked before the table is read, so that with recording on a table is never written in
    // other surroundings; the ASSERT returns from the function here.
    ASSERT_EQ(SurroundingsDiffer(screenDpi), "")
        << name << " was kept in other surroundings than this machine gives";
    std::vector<std::string> now = ControlTable(window);
    std::vector<std::string> kept = KeptTable(name, now);
    // An empty kept table means the file is missing or empty.
    ASSERT_FALSE(kept.empty()) << name << " is missing";
    EXPECT_EQ(TableDifferences(kept, now), std::vector<std::string>()) << name;
}

std::vector<std::string> TableDifferences(const std::vector<std::string>& kept,
                                          const std::vector<std::string>& now) {
    std::vector<std::string> differences;
    // Lines are paired by position, not aligned, so one inserted line makes every later line a
    // difference. With kept a,b,c and now a,c, index 1 gives "- b" and "+ c", and index 2 gives "-
    // c" and "+ (no line)".
    size_t lines = kept.size() > now.size() ? kept.size() : now.size();
    for (size_t i = 0; i < lines; ++i) {
        const std::string none = "(no line)";
        const std::string& a = i < kept.size() ? kept[i] : none;
        const std::string& b = i < now.size() ? now[i] : none;
        if (a != b) {
            differences.push_back("- " + a);
            differences.push_back("+ " + b);
        }
    }
    return differences;
}

} // namespace ui_testing
