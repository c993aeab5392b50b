#pragma once
// The full-size paper template of the refined pattern as a PDF: page 1 an overview with the
// marking dimensions, the sizes and the accuracy report, then the pattern at 1:1 tiled over A4
// or A3 sheets with an overlap, cut lines and alignment crosses, or laid on a plotter roll.
// Sheets that would hold no part of the pattern are left out; each sheet names its row and
// column of the grid, and the overview's map shows which exist. A 100 mm check square stands
// on the overview and on every sheet with room for it beside the pattern and its names.
//
// Rendering needs a QGuiApplication (fonts); the caller creates one, with the "offscreen"
// platform when there is no display.

#include <QByteArray>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/pattern.h"

namespace zem {

// Cut sheets, or one long page per strip of a plotter roll of the given width (mm).
enum class Paper { A4, A3, Roll610, Roll914, Roll1067 };

bool IsRoll(Paper paper);
// The roll's width in mm; 0 for cut sheets.
double RollWidthMm(Paper paper);
// "A4", "A3", "roll610", "roll914", "roll1067"; anything else: none.
std::optional<Paper> PaperFromName(std::string_view name);

// More sheets than this are not printed unasked: the window asks, the command line says how many.
inline constexpr int kManySheets = 50;

inline constexpr double kTileOverlapMm = 10;   // each sheet repeats this much of its neighbour
inline constexpr double kPageMarginMm = 10;    // kept blank: most printers cannot print there
inline constexpr double kLabelBandMm = 12;     // below the top margin: page label and map
inline constexpr double kCheckSquareMm = 100;  // the side of the check square
inline constexpr int kPdfResolution = 1200;    // device units per inch: 1 mm = 1200/25.4 units
// A roll page is at most this long: 200 inches is the largest page PDF readers are required to
// open (larger ones are refused or shrunk, which would spoil the 1:1 scale). A longer pattern
// goes on several pages along the roll, overlapped and crossed like sheets.
inline constexpr double kRollMaxPageMm = 5080;
// No template of more sheets is made: a 3 m piece takes about 430 A4 sheets, while a mistyped
// zero (a 30 m piece) would take tens of thousands and keep the program busy for minutes.
inline constexpr int kMaxTemplateSheets = 1000;

// Length conversions of the template: to PDF points (1/72 inch) and to device units.
constexpr double MmToPdfPoints(double mm) { return mm / 25.4 * 72.0; }
constexpr double MmToPdfDevice(double mm) { return mm / 25.4 * kPdfResolution; }

// How the full-size pattern is cut into sheets. Page coordinates are millimetres from the
// page's top-left corner; layout coordinates are those of the development (y upwards), turned
// a quarter counterclockwise ((x, y) -> (-y, x)) when `rotated`.
struct TilePlan {
    bool landscape = false;
    bool rotated = false;  // roll paper: the pattern lies across the roll turned a quarter
    double pageWidth = 0;  // mm, as oriented
    double pageHeight = 0;
    int rows = 0;          // counted from the top
    int columns = 0;       // counted from the left
    double windowLeft = 0;  // the part of a page that shows the pattern, page mm
    double windowTop = 0;
    double windowWidth = 0;
    double windowHeight = 0;
    double gridLeft = 0;  // layout x shown at the left window edge of column 0
    double gridTop = 0;   // layout y shown at the top window edge of row 0

    int TileCount() const { return rows * columns; }
    // Layout coordinates at the top-left window corner of tile (row, column), both from 0.
    double TileLeft(int column) const { return gridLeft + column * (windowWidth - kTileOverlapMm); }
    double TileTop(int row) const { return gridTop - row * (windowHeight - kTileOverlapMm); }
    // The part of the layout that tile (row, column) shows.
    PlaneBox TileWindow(int row, int column) const {
        const double left = TileLeft(column);
        const double top = TileTop(row);
        return {left, left + windowWidth, top - windowHeight, top};
    }
};

struct TileIndex {
    int row = 0;
    int column = 0;
};

// A point's name as printed on the sheets, in layout coordinates.
struct PlacedLabel {
    std::string name;
    PlanePoint point;  // the named point
    PlaneBox box;      // the room the name takes, 1:1
};

// Where everything goes on the sheets, in layout coordinates.
struct TemplateLayout {
    TilePlan plan;
    Polyline outline;                    // the closed cut outline
    std::vector<PlacedLabel> labels;     // each lies whole, with its point, inside some tile
    // The numbers of the marking lines, in the order of the plate's marks that carry one (bend
    // lines, match marks): each beside its line (point: where on the line it stands), inside the
    // pattern, whole inside some tile where there is room.
    std::vector<PlacedLabel> markLabels;
    std::vector<TileIndex> tiles;        // tiles holding part of the pattern, in page order
    std::vector<std::optional<PlaneBox>> squares;  // per tile: the check square, if it has room
};

// The tiling with the fewer sheets of the two orientations (portrait on a tie), the grid
// centred on the pattern with its names. On a roll: the turn with fewer strips, then less paper.
// Counts every tile of the grid, empty ones included: cheap enough to refuse a huge piece.
TilePlan PlanTiles(const Pattern& pattern, Paper paper);
// The sheets that will be printed, names and check squares placed.
TemplateLayout LayOutTemplate(const Pattern& pattern, Paper paper);
// The number of sheets of the template: the overview, the tiles holding part of a plate and,
// for a divided pattern, each plate's forming page (for a piece past kMaxTemplateSheets sheets
// besides the overview, which is refused, the whole grids and the forming pages plus one).
int TemplatePageCount(const Pattern& pattern, Paper paper);

// The whole PDF: the overview (the first plate's drawing, the sizes, the accuracy report, the
// angles between neighbouring bend lines and, for a divided pattern, the plate table), then each
// plate tiled in turn, its name on each of its sheets, its bend lines and match marks numbered;
// a divided pattern's plate is followed by its forming page: the plate drawn small with its bend
// lines labelled, and its forming table (per bend line: length, places and pitches along both
// edges, the hit angle, the rolled radius at both ends; the plate's total turn and radii).
// PlanTiles and LayOutTemplate tell of the first plate. Throws OutputError with the reason when
// it cannot be made (no plate, more than kMaxTemplateSheets sheets, rendering failed).
QByteArray TemplatePdfBytes(const Pattern& pattern, Paper paper);

}  // namespace zem
