#pragma once
// The refined pattern as an AutoCAD R12 DXF drawing in millimetres, for cutting machines and
// CAD. Layers: CUT, the one closed outline; MARK, the division generators and the 12-division
// outline for comparison; TEXT, the point names and the overall size.

#include <filesystem>
#include <string>

#include "calc/calc_state.h"
#include "calc/refined.h"
#include "output/atomic_file.h"

namespace zem {

inline constexpr const char* kDxfCutLayer = "CUT";
inline constexpr const char* kDxfMarkLayer = "MARK";
inline constexpr const char* kDxfTextLayer = "TEXT";

// The whole DXF file. CUT holds one closed POLYLINE: the lower edge from 12 through 0 to 6,
// then the upper edge from A6 through A to A12 (the seam edges are its closing segments).
// MARK holds the 13 generators k-Ak of the refined pattern, k = 0..12 (6 and 12 are the seam
// edges and lie on the outline) and a closed POLYLINE through the 26 points of the
// 12-division pattern of st. TEXT holds the 26 point names and the overall size.
// Throws std::runtime_error with the reason when the drawing cannot be produced.
std::string DxfBytes(const CalcState& st, const RefinedDevelopment& refined);

// Writes DxfBytes to path, all or nothing; every failure comes back with its reason.
WriteOutcome WriteDxf(const std::filesystem::path& path, const CalcState& st,
                      const RefinedDevelopment& refined);

}  // namespace zem
