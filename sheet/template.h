#pragma once
// The full-size paper template of the refined pattern as a PDF: page 1 an overview with the
// marking dimensions, the sizes and the accuracy report, then the pattern at 1:1 tiled over A4
// or A3 sheets with an overlap, cut lines and alignment crosses, or laid on a plotter roll.
// Sheets that would hold no part of the pattern are left out; each sheet names its row and
// column of the grid, and the overview's map shows which exist. A 100 mm check square stands
// on the overview and on every sheet with room for it beside the pattern and its names.
//
// Where everything goes is decided without Qt (sheet/tiling.h); this only paints it.
// Rendering needs a QGuiApplication (fonts); the caller creates one, with the "offscreen"
// platform when there is no display.

#include <QByteArray>

#include "pattern/pattern.h"
#include "sheet/tiling.h"

namespace zem {

inline constexpr int kPdfResolution = 1200;  // device units per inch: 1 mm = 1200/25.4 units

// Length conversions of the template: to PDF points (1/72 inch) and to device units.
constexpr double MmToPdfPoints(double mm) { return mm / 25.4 * 72.0; }
constexpr double MmToPdfDevice(double mm) { return mm / 25.4 * kPdfResolution; }

// The whole PDF: the overview (the first plate's drawing, the sizes, the accuracy report, the
// angles between neighbouring bend lines and, for a divided pattern, the plate table), then each
// plate tiled in turn, its name on each of its sheets, its bend lines and match marks numbered;
// a divided pattern's plate is followed by its forming page: the plate drawn small with its bend
// lines labelled, and its forming table (per bend line: length, places and pitches along both
// edges, the hit angle, the rolled radius at both ends; the plate's total turn and radii).
// Throws OutputError with the reason when it cannot be made (no plate, more than
// kMaxTemplateSheets sheets, rendering failed).
QByteArray TemplatePdfBytes(const Pattern& pattern, Paper paper);

}  // namespace zem
