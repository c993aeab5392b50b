#pragma once
// The pattern as an AutoCAD 2000 (AC1015) DXF drawing in millimetres, for cutting machines and
// CAD. Layers: CUT, the closed outline of each plate and nothing else; MARK, open marking lines
// (the bend lines of the developable pattern, or the generators of the equal-angle fallback)
// inside the outline; TEXT, the point names, the bend lines' numbers and the overall size.

#include <string>

#include "pattern/pattern.h"

namespace zem {

inline constexpr const char* kDxfCutLayer = "CUT";
inline constexpr const char* kDxfMarkLayer = "MARK";
inline constexpr const char* kDxfTextLayer = "TEXT";

// The whole DXF file, built in memory. The header declares millimetres ($INSUNITS 4,
// $MEASUREMENT 1) and the drawing's extents, and the active viewport shows them, so that the
// pattern opens fitted. CUT holds one closed LWPOLYLINE per plate, in cutting order. MARK holds
// each mark as a LINE. TEXT holds the names of the named points, each bend line's number at its
// middle, and the sizes with the kind of development.
// Throws OutputError for a pattern without plates.
std::string DxfBytes(const Pattern& pattern);

}  // namespace zem
