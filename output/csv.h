#pragma once
// The coordinate table of the refined development: the 26 division points of the whole
// pattern, for marking out by hand or feeding a machine's point list.

#include <filesystem>
#include <string>

#include "calc/refined.h"
#include "output/atomic_file.h"

namespace zem {

// Two header lines ("# Refined development, N = <N>: division points, mm" and "point,x,y"),
// then one row per point (0..12, then A..A12): name, x, y with four decimals through
// FormatFixed(v, 10, 4). Every line ends with CR LF, the last included.
std::string CsvText(const RefinedDevelopment& refined);

// Writes CsvText to path, all or nothing.
WriteOutcome WriteCsv(const std::filesystem::path& path, const RefinedDevelopment& refined);

}  // namespace zem
