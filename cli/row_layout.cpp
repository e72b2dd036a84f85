/*
 * Lays out console rows. FitColumns shrinks the columns until the row fits the console width.
 * Joined fits each cell to its column with two spaces between cells. HeaderLine and RowLines then
 * add their trailing texts on the same line when they fit, or else on lines of their own. Every
 * line passes through Bounded, which cuts it to the width and strips its trailing spaces.
 */
#include "cli/row_layout.h"

#include "cli/text_width.h"

const char kEllipsis[] = "\xe2\x80\xa6";

namespace {

const char kGap[] = "  ";
// Must stay equal to the length of kGap.
constexpr size_t kGapWidth = 2;
// Lines that carry on a row stand this far in, so the row's first line
// stays the one that starts at the edge.
constexpr size_t kIndent = 4;

// Padded to its last column, so what follows lines up under its title.
std::string Joined(const std::vector<Cell>& cells, const HumanStyle& style) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i)
        line += (i ? kGap : "") + FitText(cells[i].Text, cells[i].Width, style.Ellipsis);
    return line;
}

// However narrow the console: a line never wraps on its own.
std::string Bounded(const std::string& line, const HumanStyle& style) {
    return TrimEnd(CutText(line, style.Width, style.Ellipsis));
}

} // namespace

std::vector<size_t> FitColumns(const std::vector<ColumnSize>& sizes, size_t width) {
    std::vector<size_t> widths;
    size_t total = 0;
    for (const ColumnSize& s : sizes) {
        widths.push_back(s.Wanted);
        // A gap is counted before every column but the first. For wanted widths 10, 20 and 30,
        // total is 10 + 22 + 32 = 64.
        total += s.Wanted + (widths.size() > 1 ? kGapWidth : 0);
    }
    // With width 50 and leasts 5, 10 and 10: the first column gives its spare 5 (total 59), the
    // second gives 9 of its spare 10 (total 50), giving widths 5, 11 and 30. Once every column is
    // at its least, total may still exceed width, and Bounded then cuts the lines.
    for (size_t i = 0; i < sizes.size() && total > width; ++i) {
        const size_t spare = widths[i] > sizes[i].Least ? widths[i] - sizes[i].Least : 0;
        const size_t give = spare < total - width ? spare : total - width;
        widths[i] -= give;
        total -= give;
    }
    return widths;
}

std::string HeaderLine(const std::vector<Cell>& titles, const std::string& last,
                       const HumanStyle& style) {
    std::string line = Joined(titles, style);
    // The last title is added only when it fits whole; it is left out rather than cut.
    if (TextWidth(line) + kGapWidth + TextWidth(last) <= style.Width)
        line += kGap + last;
    return Bounded(line, style);
}

std::string RowLines(const std::vector<Cell>& cells, const std::vector<std::string>& ends,
                     const HumanStyle& style) {
    std::string lines;
    std::string current = Joined(cells, style);
    // The indent is dropped when the console is no wider than it, so room below cannot go
    // negative.
    const std::string indent(kIndent < style.Width ? kIndent : 0, ' ');
    for (const std::string& end : ends) {
        // An empty end adds neither a gap nor a line.
        if (end.empty())
            continue;
        if (TextWidth(current) + kGapWidth + TextWidth(end) <= style.Width) {
            current += kGap + end;
            continue;
        }
        lines += Bounded(current, style) + "\n";
        const size_t room = style.Width - indent.size();
        const std::vector<std::string> wrapped =
            TextWidth(end) <= room ? std::vector<std::string>{end} : WrapWords(end, room);
        for (size_t i = 0; i + 1 < wrapped.size(); ++i)
            lines += Bounded(indent + wrapped[i], style) + "\n";
        current = indent + wrapped.back();
    }
    return lines + Bounded(current, style);
}
