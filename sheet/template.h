#pragma once
// The full-size paper template of the refined pattern as a PDF: page 1 an overview with the
// marking dimensions and the accuracy report, then the pattern at 1:1 tiled over A4 or A3
// sheets with an overlap, cut lines, alignment crosses and a 100 mm check square on every page.
//
// Rendering needs a QGuiApplication (fonts); the caller creates one, with the "offscreen"
// platform when there is no display.

#include <QByteArray>

#include "pattern/pattern.h"

namespace zem {

enum class Paper { A4, A3 };

inline constexpr double kTileOverlapMm = 10;   // each sheet repeats this much of its neighbour
inline constexpr double kPageMarginMm = 10;    // kept blank: most printers cannot print there
inline constexpr double kLabelBandMm = 12;     // below the top margin: page label and map
inline constexpr double kCheckSquareMm = 100;  // the side of the check square
inline constexpr int kPdfResolution = 1200;    // device units per inch: 1 mm = 1200/25.4 units
// No template of more sheets is made: a 3 m piece takes about 430 A4 sheets, while a mistyped
// zero (a 30 m piece) would take tens of thousands and keep the program busy for minutes.
inline constexpr int kMaxTemplateSheets = 1000;

// Length conversions of the template: to PDF points (1/72 inch) and to device units.
constexpr double MmToPdfPoints(double mm) { return mm / 25.4 * 72.0; }
constexpr double MmToPdfDevice(double mm) { return mm / 25.4 * kPdfResolution; }

// How the full-size pattern is cut into sheets. Page coordinates are millimetres from the
// page's top-left corner; pattern coordinates are those of the development (y upwards).
struct TilePlan {
    bool landscape = false;
    double pageWidth = 0;  // mm, as oriented
    double pageHeight = 0;
    int rows = 0;          // counted from the top
    int columns = 0;       // counted from the left
    double windowLeft = 0;  // the part of a page that shows the pattern, page mm
    double windowTop = 0;
    double windowWidth = 0;
    double windowHeight = 0;
    double gridLeft = 0;  // pattern x shown at the left window edge of column 0
    double gridTop = 0;   // pattern y shown at the top window edge of row 0

    int TileCount() const { return rows * columns; }
    // Pattern coordinates at the top-left window corner of tile (row, column), both from 0.
    double TileLeft(int column) const { return gridLeft + column * (windowWidth - kTileOverlapMm); }
    double TileTop(int row) const { return gridTop - row * (windowHeight - kTileOverlapMm); }
};

// The tiling with the fewer sheets of the two orientations (portrait on a tie), the grid
// centred on the pattern with its names.
TilePlan PlanTiles(const Pattern& pattern, Paper paper);
// The overview page and the tiles.
int TemplatePageCount(const Pattern& pattern, Paper paper);

// The whole PDF of the pattern's first plate. Throws OutputError with the reason when it
// cannot be made (no plate, more than kMaxTemplateSheets sheets, rendering failed).
QByteArray TemplatePdfBytes(const Pattern& pattern, Paper paper);

}  // namespace zem
