// Rows for people on a console of a given width: columns side by side, two
// spaces apart, then the texts of a row's end (its message) on the same
// line when they fit, else on lines of their own, indented under the first
// column and wrapped. No line is wider than the console.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// "…" (UTF-8).
extern const char kEllipsis[];

struct HumanStyle {
    size_t Width = 80;                // characters a line may take
    std::string Ellipsis = kEllipsis; // ends a cut name
};

struct ColumnSize {
    size_t Wanted; // what its texts need
    size_t Least;  // below this it is too narrow to read
};

// The columns' widths once the row fits width: the columns give up room
// in their order, each down to its least, while the row is too wide.
std::vector<size_t> FitColumns(const std::vector<ColumnSize>& sizes, size_t width);

struct Cell {
    std::string Text; // cut with the ellipsis when longer than the column
    size_t Width;
};

// The column titles, and the last title after them when it fits.
std::string HeaderLine(const std::vector<Cell>& titles, const std::string& last,
                       const HumanStyle& style);

// The cells, then each of ends; lines joined with '\n', none ending in spaces.
std::string RowLines(const std::vector<Cell>& cells, const std::vector<std::string>& ends,
                     const HumanStyle& style);
