#pragma once
// The accuracy report of a pattern as Russian text: which tolerance the refined development
// reached, how far the 12-division pattern is from it, and the pattern's sizes.

#include <string>
#include <vector>

#include "pattern/pattern.h"

namespace zem {

// One statement per line, numbers through FormatFixed(v, 9, 2).
std::vector<std::string> AccuracyLines(const Pattern& pattern);
// The same lines, each ended with '\n'.
std::string AccuracyText(const Pattern& pattern);

}  // namespace zem
