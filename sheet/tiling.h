#pragma once
// How the full-size pattern goes on paper, in plain C++: the papers and their names, the tiling
// of each plate over sheets or a plotter roll (which tiles are printed, how many pages the
// template takes), and where the point names, the numbers of the marking lines and the check
// squares go. Qt's painting (sheet/template.h) only draws what this places.
//
// The room a name takes is estimated without a font (see NameBox), so that none of this needs
// a painter or a display.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/pattern.h"

namespace zem {

// Cut sheets, or one long page per strip of a plotter roll of the given width (mm).
enum class Paper { A4, A3, Roll610, Roll914, Roll1067 };

// Every paper, in the order the command line and the window offer them.
inline constexpr std::array<Paper, 5> kPapers{Paper::A4, Paper::A3, Paper::Roll610, Paper::Roll914,
                                              Paper::Roll1067};

bool IsRoll(Paper paper);
// The roll's width in mm; 0 for cut sheets.
double RollWidthMm(Paper paper);
// A cut sheet's width and height in mm, upright; the roll's width and 0 for a roll.
PlaneSize SheetSizeMm(Paper paper);
// "A4", "A3", "roll610", "roll914", "roll1067".
std::string_view PaperName(Paper paper);
// The paper of one of those names; anything else: none.
std::optional<Paper> PaperFromName(std::string_view name);
// All the names for a message: "A4, A3, roll610, roll914 or roll1067".
std::string PaperNamesText();

// More sheets than this are not printed unasked: the window asks, the command line says how many.
inline constexpr int kManySheets = 50;

// The smallest text on paper, cap height: what a fitter reads at arm's length in a workshop.
inline constexpr double kSmallestTextMm = 2.5;
inline constexpr double kTileOverlapMm = 10;   // each sheet repeats this much of its neighbour
inline constexpr double kPageMarginMm = 10;    // kept blank: most printers cannot print there
inline constexpr double kLabelBandMm = 12;     // below the top margin: page label and map
inline constexpr double kCheckSquareMm = 100;  // the side of the check square
// A roll page is at most this long: 200 inches is the largest page PDF readers are required to
// open (larger ones are refused or shrunk, which would spoil the 1:1 scale). A longer pattern
// goes on several pages along the roll, overlapped and crossed like sheets.
inline constexpr double kRollMaxPageMm = 5080;
// No template of more sheets is made: a 3 m piece takes about 430 A4 sheets, while a mistyped
// zero (a 30 m piece) would take tens of thousands and keep the program busy for minutes.
inline constexpr int kMaxTemplateSheets = 1000;

// What a front end does with a template of this many pages (the overview included): refuse it
// (past kMaxTemplateSheets sheets besides the overview), or say or ask first (past kManySheets).
constexpr bool TemplateRefused(int pages) { return pages - 1 > kMaxTemplateSheets; }
constexpr bool TemplateOfManySheets(int pages) { return pages > kManySheets && !TemplateRefused(pages); }

// The point names on the sheets: capital height, and the mark of their point.
inline constexpr double kNameHeightMm = 3;
inline constexpr double kPointRadiusMm = 0.8;
// The room a name takes is estimated without a font, so that the layout needs no painter:
// DejaVu Sans (the template's font) advances a digit by 0.64 em and "A" by 0.68 em, and its
// line from descender to ascender is 1.16 em; both are rounded up so that a printed name stays
// inside its box. The painter sets an em of kEmPerCapHeight cap heights.
inline constexpr double kEmPerCapHeight = 1.4;
inline constexpr double kNameCharWidthEm = 0.7;
inline constexpr double kNameLineEm = 1.2;
inline constexpr double kNameGapMm = 0.7;  // between a point's mark and its name
// The number of a bend line or match mark: smaller than the point names (3 mm), which it must
// not be mistaken for, yet not below the smallest text; set beside its line this far off it.
inline constexpr double kMarkLabelMm = kSmallestTextMm;
inline constexpr double kMarkLabelGapMm = 0.5;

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

// ---- What the sheets show of a plate, in layout coordinates.

struct TemplatePoint {
    PlanePoint at;
    PlanePoint outward;  // unit vector away from the pattern along the point's generator
    std::string name;
};

// A marking line's number: a bend line's beside its middle, a match mark's at its inner end.
struct TemplateMarkLabel {
    std::string text;
    PlanePoint from;  // the line; for a match mark from the joint edge inwards
    PlanePoint to;
    bool atEnd = false;    // a match mark: the number goes by `to`
    std::size_t line = 0;  // its line in TemplateGeometry::marks
};

struct TemplateGeometry {
    Polyline outline;             // closed cut outline
    std::vector<Polyline> marks;  // open marking lines inside it (bend lines, generators, match marks)
    std::vector<TemplateMarkLabel> markLabels;
    std::vector<TemplatePoint> points;
    PlaneBox bounds;              // of the outline
};

// One plate's sheets: the layout, what it places, and the plate's name for the headers (empty
// for a one-piece pattern).
struct PlateSheets {
    TemplateLayout layout;
    TemplateGeometry geometry;
    std::string plateName;
};

// The room a name of the given cap height takes, centred on `centre` (see kNameCharWidthEm).
PlaneBox NameBox(PlanePoint centre, const std::string& name, double capMm);
// The centre of a name's box beside the point p in the direction d (a unit vector): the box's
// nearest side lies `gap` beyond the point's mark.
PlanePoint NameCentre(PlanePoint p, PlanePoint d, const std::string& name, double capMm, double markRadius,
                      double gap);
// The room a point's mark takes.
PlaneBox MarkBox(PlanePoint p);
// Whether `inner` lies wholly inside `outer` (edges included).
bool Contains(const PlaneBox& outer, const PlaneBox& inner);

// The plate the template draws as plate `index`; throws OutputError when there is none to draw.
// The one-piece pattern's has its 26 named points in the order 0..12, A..A12, so that point k
// and point 13 + k end the same generator; the plates of a divided pattern have the ones on
// their edges, their bend lines and their match marks.
const Plate& PlateToDraw(const Pattern& pattern, std::size_t index = 0);
// A divided pattern gets, after each plate's tiles, one page for the press brake and the rolls.
bool HasFormingPages(const Pattern& pattern);

// The tiling with the fewer sheets of the two orientations (portrait on a tie), the grid
// centred on the pattern with its names. On a roll: the turn with fewer strips, then less paper.
// Counts every tile of the grid, empty ones included: cheap enough to refuse a huge piece.
TilePlan PlanTiles(const Pattern& pattern, Paper paper);
// The sheets of the first plate that will be printed, names and check squares placed.
TemplateLayout LayOutTemplate(const Pattern& pattern, Paper paper);
// Every plate's sheets, in page order. Throws OutputError with the reason past
// kMaxTemplateSheets sheets in all (whole grids and the forming pages).
std::vector<PlateSheets> LayOutPlates(const Pattern& pattern, Paper paper);
// The report under the overview's drawing is set at kSmallestTextMm, a line every
// kReportLineMm; a line wider than its room is wrapped at a blank, assuming each character
// kReportCharMm wide (a digit, the widest usual character, is 0.64 em, and the em is
// kEmPerCapHeight cap heights). What does not fit below the drawing goes on report pages of
// its own, right after the overview, each of the overview's size.
inline constexpr double kReportLineMm = 5;
inline constexpr double kReportCharMm = 2.3;
// The overview page on a roll: a strip this long across the roll. The check square and the
// tables under the drawing take about 150 mm of it; 420 mm leaves the reduced drawing some
// 270 mm of height, where a strip of 210 mm left it 60 mm, a sliver in the middle of a
// metre-wide page.
inline constexpr double kRollOverviewHeightMm = 420;
// The overview page (and each report page), width by height: a landscape sheet, or on a roll
// its width by kRollOverviewHeightMm.
PlaneSize OverviewPageMm(Paper paper);
// Where the report's lines go: those below the overview's drawing, then page by page.
struct ReportFlow {
    std::vector<std::string> onOverview;
    std::vector<std::vector<std::string>> pages;
};
ReportFlow FlowReport(const Pattern& pattern, Paper paper);
// The room of the report on the overview (below the reduced drawing, left of the check square)
// and on a page of its own, in lines and characters.
struct ReportRoom {
    int lines = 0;
    int characters = 0;
};
ReportRoom OverviewReportRoom(Paper paper);
ReportRoom ReportPageRoom(Paper paper);
// The top of the report's first line on the overview, and on a report page (mm from the top).
double OverviewReportTopMm(Paper paper);
inline constexpr double kReportPageTopMm = kPageMarginMm + 12;

// The number of sheets of the template: the overview, its report pages, the tiles holding part of a plate and,
// for a divided pattern, each plate's forming page (for a piece past kMaxTemplateSheets sheets
// besides the overview, which is refused, the whole grids and the forming pages plus one).
int TemplatePageCount(const Pattern& pattern, Paper paper);

}  // namespace zem
