#pragma once
// The accuracy report of a pattern as Russian text: which tolerance the development that is cut
// reached, how far the 12-division pattern is from it, the pattern's sizes, and the row of the
// developable development: how far the 12-division and the equal-angle patterns are from it, the
// marked lines' angle to the bend lines and the roll checks (or that no smooth band exists).

#include <string>
#include <vector>

#include "pattern/pattern.h"

namespace zem {

// One statement per line, numbers through FormatFixed(v, 9, 2).
std::vector<std::string> AccuracyLines(const Pattern& pattern);
// The forming table of each plate with bend lines: a heading line per plate ("Гибка листа 1
// (...): поворот всего ..°, радиус от .. до .. мм"), then a line per bend line, indented.
std::vector<std::string> FormingLines(const Pattern& pattern);
// AccuracyLines, then FormingLines, each line ending in '\n'.
std::string AccuracyText(const Pattern& pattern);

// An order of several pieces (MakeOrder): a line of the whole, a line per order line (its
// piece, quantity, division, and one piece's plates, steel, welds and cuts), the totals, then
// the cut list of the nesting: in full with `full`, else its lines of the sheets and the steel
// bought. Each line ends in '\n'.
std::string OrderText(const Pattern& pattern, bool full);

}  // namespace zem
