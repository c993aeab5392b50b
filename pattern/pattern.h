#pragma once
// The pattern as it is cut: one value holding the geometry every shop output draws (DXF, the
// 1:1 template, the coordinate table, JSON, the accuracy report). Writers only format it; the
// window keeps the pattern of its calculation and saves from it.
//
// MakePattern builds it in named steps, each a pure function that can be run and tested alone:
//   DevelopPattern -> PlateOf -> BendLinesOf -> MakeAccuracyReport -> MakeDevelopableReport
//   -> CutSize -> BlankSize.
//
// What is cut: the developable development (the surface a rolled sheet really takes) whenever a
// smooth developable band joins the two circles; otherwise the refined equal-angle development,
// marked as the fallback. The 12-division pattern stays the window's marking-out pattern.

#include <array>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/convergence.h"
#include "calc/developable.h"
#include "calc/foldover.h"
#include "calc/plane.h"
#include "calc/refined.h"
#include "calc/rollcheck.h"
#include "pattern/division_choice.h"
#include "pattern/fabrication.h"
#include "pattern/forming.h"
#include "pattern/nesting.h"
#include "pattern/sheet_layout.h"

namespace zem {

enum class MarkKind {
    Generator,  // a straight line of the surface, scribed as a rolling guide
    BendLine,   // a fold of the developable surface
    MatchMark,  // a short line where two plates meet
};

// An open line marked on the plate, never cut.
struct Mark {
    MarkKind kind = MarkKind::Generator;
    std::string label;  // a generator "0-A", "1-A1", ...; a bend line BendLineLabel: "Г1", "Г2", ...
    PlanePoint from;
    PlanePoint to;
};

struct NamedPoint {
    std::string name;              // "0".."12", "A".."A12"
    PlanePoint at;
    std::size_t outlineIndex = 0;  // its vertex in Plate::outline (on a divided plate the nearest)
};

struct PlaneSize {
    double width = 0;
    double height = 0;
};

// What the plate table says of one plate of a divided pattern.
struct PlateFacts {
    int piece = 0;                  // 0-based, of the pieces of the order
    int column = 0;                 // 0-based, going round from the seam
    int ring = 0;                   // 0-based, from the lower circle up
    double area = 0;                // of the cut outline, mm^2
    PlaneSize blank;                // the smallest rectangle holding the cut outline, mm
    std::optional<bool> fits;       // on the stock sheet, when one is given
    PlaneSize onSheet;              // the rectangle taken on the sheet (the blank without a sheet)
    double turnedDegrees = 0;       // its turn from the developed position, degrees counterclockwise
    PlaneBox sheet;                 // its stock sheet (without one, its blank) where it lies, in
                                    // the frame of the outline
};

struct Plate {
    std::string name;
    Polyline outline;  // closed (first point not repeated), in cutting order
    std::vector<NamedPoint> points;
    std::vector<Mark> marks;
    PlaneBox bounds;  // of the outline
    PlateFacts facts;  // filled for the plates of a divided pattern
    FormingTable forming;  // the same, for the plates with bend lines
    RolledPlate rolled;    // the plate in space, on the piece as rolled (RolledOf, LaidOutPlates)
    // Its short mark in ASCII when it is not the pattern's own piece's (a plate of an order of
    // several pieces): "250/150-3-01"; empty: made from the pattern's piece.
    std::string shortMark;
};

struct EdgeAccuracy {
    double neutralLength = 0;       // pi x the neutral diameter, mm
    double divisionLength = 0;      // 12 chords of the 12-division pattern, mm
    double refinedLength = 0;       // polyline through all refined points of the whole edge, mm
    double divisionShortfall = 0;   // neutralLength - divisionLength, mm
    double refinedShortfall = 0;    // neutralLength - refinedLength, mm
};

// How far the 12-division pattern (the window's, marked out with dividers) is from the refined
// development that is cut, and which tolerance the refinement reached.
struct AccuracyReport {
    int N = 0;                    // divisions per circle of the refined development
    bool goalMet = false;         // both tolerances of calc/convergence.h reached
    double outlineDeviation = 0;  // bound on the outline's distance from the converged one, mm
    double lengthError = 0;       // the larger edge length error against pi D, mm
    EdgeAccuracy lower;
    EdgeAccuracy upper;
    double largestShift = 0;   // largest distance of a 12-division point from its refined place, mm
    std::string shiftPoint;    // the name of that point ("6", "A6", ...)
};

// How far another pattern lies from the developable development, both laid in the same frame.
struct DistanceFromDevelopable {
    double namedPoints = 0;  // largest distance of a named point from its developable place, mm
    std::string namedPoint;  // the name of that point
    double edge = 0;  // largest distance of a vertex or chord midpoint of its edges from the developable edges, mm
    PlaneSize size;   // its own overall size (of its outline), mm
    double widthDifference = 0;   // its width less the developable's, mm
    double heightDifference = 0;  // its height less the developable's, mm
};

// The pattern rolled back onto the piece: how far its upper edge lands from the upper circle.
struct RollFigure {
    double upperMiss = 0;  // mm
    bool bendLinesCross = false;  // no smooth roll exists; upperMiss only says "far off"
};

// The angle between the surface's tangent planes at two neighbouring bend lines: what a press
// brake is set to between them.
struct BendAngle {
    int from = 0;  // bend line numbers (BendLineLabel gives the label on the plate)
    int to = 0;
    double degrees = 0;
};

// The row of the accuracy report that compares with the developable development.
struct DevelopableReport {
    bool smooth = false;  // a smooth developable band exists: the figures below the roll check are set
    DistanceFromDevelopable division;  // the 12-division pattern
    DistanceFromDevelopable refined;   // the refined equal-angle pattern
    double markedLineDeviationDeg = 0;  // largest angle between a marked line k-Ak and the bend line from k
    RollFigure cutRoll;      // the pattern that is cut
    RollFigure refinedRoll;  // the refined equal-angle pattern (the same as cutRoll in the fallback)
    std::vector<BendAngle> bendAngles;  // between successive bend lines, left seam to right seam
};

// The development a pattern is cut from, of either kind, as its computed half (index 0 on the
// symmetry line, the last at the seam) and the places of the named points in it.
struct CutDevelopment : ConvergenceFigures {  // N: where the stopping rule stopped
    bool developable = false;  // false: the refined equal-angle development, the fallback
    // The half. Its lines carry their angles on both circles; the developable one's also their
    // points in space, the equal-angle one's (CutDevelopmentOf) only the angles.
    FlatStrip strip;
    std::array<std::size_t, 7> lowerIndex{};  // points 0..6 in strip.lower
    std::array<std::size_t, 7> upperIndex{};  // points A..A6 in strip.upper
    std::array<PlanePoint, 13> lowerDivision{};  // 0..12 (7..12 mirror 1..6)
    std::array<PlanePoint, 13> upperDivision{};  // A..A12
};

// What the pattern is built with beyond the calculated state.
struct PatternOptions {
    // A bend line every this many degrees of the lower circle, from point 0, besides the ones
    // through the named lower points; 0: none.
    double bendStepDeg = 0;
    // Bend lines close enough that the surface turns by at most this many degrees between
    // neighbours, besides the ones above; 0: none.
    double bendAngleDeg = 0;
};

// The smallest turn per hit taken: finer than a press brake sets, and it keeps the count of
// lines on the largest piece within a few thousand.
inline constexpr double kMinBendAngleDeg = 0.1;
// The turn per hit a forming table is made for when none is given: a press brake works a shell
// plate in hits of 2 to 5 degrees; the named points alone leave 18-19 degree hits on the 5 m
// piece, which no operator sets.
inline constexpr double kDefaultFormingBendAngleDeg = 3;

// The label of bend line `number` on the drawing and in every table: "Г1", "Г2", ... ("гиб", the
// fold), never to be read as the division points 0..12.
std::string BendLineLabel(int number);

// The smallest bend-line step taken: 0.1 degree puts lines under a millimetre apart on a 0.5 m
// circle, already finer than a press brake works; more would only fill the drawing.
inline constexpr double kMinBendStepDeg = 0.1;

// One stock sheet of a nesting and the plates cut from it.
struct NestedSheet {
    int number = 0;  // 1-based, as written beside it
    StockSheet size;
    bool fromStock = false;  // taken from the stock on hand, not bought
    double plateArea = 0;    // of its plates' cut contours, mm^2
    // Where the sheet's lower-left corner stands in the drawing of all sheets side by side (the
    // combined DXF, the preview); the plates below are in the sheet's own frame.
    PlanePoint origin;
    std::vector<std::size_t> plates;  // their indices in Pattern::plates
    // Those plates in the sheet's frame (origin at its lower-left corner, x along its width):
    // outline, marks and named points of each moved by Place from the developed frame.
    std::vector<Plate> placed;
};

// So many sheets of one size.
struct SheetTally {
    StockSheet size;
    int count = 0;
    bool fromStock = false;
    bool operator==(const SheetTally&) const = default;
};

// The clear band along one whole side of a sheet beyond its plates, cut off for the rack: it
// starts the sheet's edge gap beyond the farthest plate, so that the cut keeps to a plate what
// the sheet's edge kept, and it is read back as stock with its own edge gaps.
struct Remnant {
    int sheet = 0;  // the sheet's number
    StockSheet size;
    double area() const { return size.width * size.height; }
};
// A band narrower than this either way is scrap, not a remnant, mm.
inline constexpr double kLeastRemnantMm = 200;

// What the shop buys and cuts for a nesting.
struct CutList {
    int sheets = 0;        // stock sheets cut, those from stock on hand among them
    int fromStock = 0;     // of them, taken from the stock on hand
    int bought = 0;        // of them, to buy
    std::vector<SheetTally> bySize;  // the sheets cut, stock first, then bought, by size
    std::vector<Remnant> remnants;   // every sheet's band worth keeping for the rack
    double boughtArea = 0;  // of the sheets to buy, mm^2
    double boughtMass = 0;  // kg
    int sheetsByArea = 0;  // the lower bound: plate area over the usable area of a sheet bought
    int onePerSheet = 0;   // sheets without nesting, one plate to a sheet
    double steelArea = 0;  // of the sheets cut, mm^2
    double plateArea = 0;  // of the cut contours, mm^2
    double steelMass = 0;  // kg, the sheets cut at the thickness S
    double plateMass = 0;  // kg
    double steelUse = 0;   // plateArea / steelArea
    // The last sheet: its area left free of plates (whatever its shape), and the clear strip
    // across its whole width beyond its plates, measured along its long side.
    double remnantArea = 0;    // mm^2
    double remnantLength = 0;  // mm
    double remnantWidth = 0;   // the strip's width: the sheet's short side, mm
    double cutLength = 0;   // every cut contour once round, mm
    double weldLength = 0;  // every joint (the seam included) and strake seam once, on the bare plates, mm
};

// The plates of a divided pattern on their stock sheets.
struct PatternNesting {
    StockSheet sheet;  // the size bought; each sheet holds its own size
    double edgeGap = 0;   // from the sheet's edges, mm
    double plateGap = 0;  // between the cut contours of two plates, mm
    // One per plate of Pattern::plates, from its developed frame to its sheet's frame (sheet -1:
    // no sheet takes it).
    std::vector<PlatePlacement> placements;
    bool allPlaced = true;
    std::vector<NestedSheet> sheets;
    bool chosenForSteel = false;  // the division is the one that costs least (ChooseDivision)
    int divisionsNested = 0;      // how many divisions were nested to choose it
    // The choice's time ran out: the division is the best of the first divisionsLookedAt of
    // divisionsInChoice (NestedFabrication).
    bool choiceCutShort = false;
    double choiceSeconds = 0;  // the time the choice was given, s
    int divisionsLookedAt = 0;
    int divisionsInChoice = 0;
    Prices prices;                // what the choice weighed
    std::vector<DivisionCandidate> candidates;  // the cheapest found, the chosen first
    CutList cutList;
};

struct Pattern;
// The stock after the nesting: the sheets on hand it left unused, by size as given, then every
// remnant worth keeping, one sheet each; empty without a nesting.
std::vector<StockItem> StockLeft(const Pattern& pattern);
// Whether the plates are drawn on their nested sheets. A nesting that leaves a plate off every
// sheet (a division given that does not fit) would drop that plate from a drawing: the plates
// are then drawn laid out one to a sheet instead, every one of them.
bool DrawnOnSheets(const Pattern& pattern);

// One line of an order of several pieces, as its pattern holds it.
struct OrderLineFacts {
    int line = 0;        // in the order file, from 1
    CalcState state;     // the piece, completely calculated
    Division division;   // its plates
    int quantity = 1;
    int firstPiece = 0;  // its first piece's number among all the order's, 0-based
    int platesPerPiece = 0;
    double plateArea = 0;  // of one piece's cut contours, mm^2
    SeamLengths lengths;   // of one piece, mm
};

struct Pattern {
    CalcState state;  // the completely calculated state it was made from (inputs, L1..L13);
                      // of an order, its first line's
    PatternOptions options;  // what it was built with beyond the state and the settings
    int N = 0;        // divisions per circle of the development that is cut
    // No smooth developable band joins the circles: the refined equal-angle development is cut
    // instead, and it cannot be rolled without forcing the sheet.
    bool equalAngleFallback = false;
    std::vector<Plate> plates;
    AccuracyReport accuracy;
    DevelopableReport developable;
    PlaneSize divisionSize;  // B1 x B2: the overall size by the 12 divisions, as the window shows
    PlaneSize cutSize;       // the bounding box of everything that is cut
    PlaneSize blankSize;     // the rectangle to order, cutSize rounded up to whole millimetres

    // The fabrication the plates were cut by. With the default settings the one plate is the
    // whole refined development, as the window marks it, and nothing below is filled.
    FabricationSettings settings;
    bool divided = false;        // the plates come from MakeFabrication, cut along the same
                                 // lines as the development (developable unless the fallback)
    Division division;
    bool allFit = true;          // every plate fits the stock sheet (true without a sheet)
    double blankUse = 0;         // plate areas over their blanks' areas
    double steelUse = 0;         // with a sheet: plate areas over the stock sheets bought (one
                                 // plate to a sheet); 0 without a sheet
    std::optional<Division> smallestFitting;  // the user's division does not fit; this does
    // With a sheet: the plates nested on as few sheets as their shapes allow.
    std::optional<PatternNesting> nesting;
    // An order of several pieces (MakeOrder): its lines, their plates in `plates` line after
    // line and piece after piece; empty for one piece.
    std::vector<OrderLineFacts> order;
};

// Settings that leave the pattern as the window's one-piece development.
bool IsDefault(const FabricationSettings& settings);

// Nested sheets drawn side by side: the gap between two, mm, room for the sheet's number.
inline constexpr double kSheetDrawingGapMm = 300;

// Plates of a division laid out for cutting: gap between neighbours, mm. Wide enough for the
// plate names and the match-mark numbers written beside them, and for a torch to pass.
inline constexpr double kPlateLayoutGapMm = 100;

// The blank is ordered in whole millimetres; no trimming allowance is added here.
inline constexpr double kBlankRoundingMm = 1;

// Step 1: the development that is cut: the developable one at the N the stopping rule of
// calc/convergence.h chooses when its band is Smooth, else the refined equal-angle one.
CutDevelopment DevelopPattern(const CalcState& st);
// The same for a refined equal-angle development (used for the fallback and for comparison).
CutDevelopment CutDevelopmentOf(const RefinedDevelopment& refined);
// Step 2: the whole plate: the outline (lower edge from the left seam end through 0 to the
// right one, then the upper edge back through A), the 26 named points and the 11 generators
// k-Ak inside the outline (the seam lines 6-A6 and 12-A12 are cut edges).
Plate PlateOf(const CutDevelopment& dev);
// Step 2a: the whole plate rolled onto the piece: the lines of the whole development from the
// left seam end (angle -pi) to the right one (pi), their points on the circles, for either kind
// of development (the equal-angle one carries only the angles, and the places follow from them).
RolledPlate RolledOf(const CalcState& st, const CutDevelopment& dev);
// Step 2b, for a developable development only: the true bend lines, the rulings through the
// named lower points 0..5, 7..11 and one every bendStepDeg degrees of the lower circle, as
// BendLine marks numbered 1.. from the left seam end to the right one; they replace the
// generators of plate; with bendAngleDeg, more between them, so that the surface turns by at most
// that between neighbours. Returns the angles between successive ones. bendStepDeg below
// kMinBendStepDeg or bendAngleDeg below kMinBendAngleDeg (other than 0) or either not finite:
// std::invalid_argument.
std::vector<BendAngle> BendLinesOf(const CalcState& st, const CutDevelopment& dev,
                                   double bendStepDeg, Plate& plate, double bendAngleDeg = 0);
// Step 3: st a completely calculated state, dev made from it.
AccuracyReport MakeAccuracyReport(const CalcState& st, const CutDevelopment& dev);
// Step 3b: the comparison with the developable development and the roll checks. dev is the
// development that is cut; refined is the refined equal-angle one (the same as dev in the
// fallback).
DevelopableReport MakeDevelopableReport(const CalcState& st, const CutDevelopment& dev,
                                        const CutDevelopment& refined);
// Step 4: the size of the bounding box of all plates (at least one).
PlaneSize CutSize(const std::vector<Plate>& plates);
// Step 5: the rectangle to order.
PlaneSize BlankSize(PlaneSize cut);

// Step 6, for settings other than the default: the lines the plates are cut along. The
// developable rulings when a smooth developable band joins the circles, else equal angles.
LineDeveloper PlateDeveloper(const CalcState& st, bool* developable = nullptr);
// Step 7: the plates of a fabrication laid out for cutting, each turned as it lies on the
// stock sheet (or to its blank without one, PlaceOnSheet), ring by ring in rows,
// kPlateLayoutGapMm apart, with its name, match marks and table row.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication);

// Whether the pattern that is cut folds over itself: a plate's outline that encloses no
// positive area (counterclockwise) or crosses or touches itself. This, not the 12-division
// marking-out pattern, decides whether shop outputs can be made.
FoldOver CutFoldOverOf(const Pattern& pattern);

// A line of the piece's surface given by where it meets the two circles (radians from point 0
// and from A, towards 1 and A1; -pi..pi), to be marked on whichever plates it crosses.
struct SurfaceLine {
    MarkKind kind = MarkKind::BendLine;
    std::string label;
    double lowerAngle = 0;
    double upperAngle = 0;
    SpacePoint lower;  // its ends on the circles in space
    SpacePoint upper;
};

// A named point by its angle on its circle (radians, as above).
struct SurfacePoint {
    std::string name;
    bool upper = false;
    double angle = 0;
};

// The lines marked on the one-piece pattern, as lines of the surface: the bend lines of
// BendLinesOf (same labels, same order) for a developable development, else the generators
// k-Ak of the equal-angle fallback; and after them the line 6-A6 at the window's seam, which
// the one-piece pattern has as its cut ends but a plate spanning the seam is bent along.
std::vector<SurfaceLine> SurfaceLinesOf(const CalcState& st, const CutDevelopment& dev, double bendStepDeg,
                                        double bendAngleDeg = 0);
// The 26 named points 0..12 and A..A12.
std::vector<SurfacePoint> NamedSurfacePoints();

// The plates of a fabrication in their developed frame (where CutPlate::outline lies), each with
// its name, its match marks, the pieces of `lines` that cross it (clipped to its bare outline,
// between its joints and strake seams), the points of `points` on its edges and, when bend
// lines cross it, its forming table. Its facts hold its column, ring, area and blank.
std::vector<Plate> DevelopedPlates(const Fabrication& fabrication, const std::vector<SurfaceLine>& lines,
                                   const std::vector<SurfacePoint>& points);
// The plate moved rigidly: outline, marks, named points and bounds.
template <class Motion>
Plate Moved(const Plate& plate, const Motion& motion) {
    Plate moved = plate;
    for (PlanePoint& p : moved.outline) p = motion(p);
    for (Mark& mark : moved.marks) {
        mark.from = motion(mark.from);
        mark.to = motion(mark.to);
    }
    for (NamedPoint& point : moved.points) point.at = motion(point.at);
    moved.bounds = BoundingBox(moved.outline);
    return moved;
}
// The developed plates (DevelopedPlates of the same fabrication) laid out as LaidOutPlates lays them.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication, const std::vector<Plate>& developed);
// The plates of one piece (in the fabrication's order) for every piece of an order of `pieces`:
// piece after piece, each plate named by its piece (PlateName) and its match marks labelled so
// (PieceMarkLabel). Each copy after the first is moved by `step` in the plane and by `spaceStep`
// in space, so that the pieces lie side by side, never on one another. One piece: the plates.
// `numbering` places them among more pieces: the first copy is piece first + 1 of all (0:
// `pieces`), moved by offset and spaceOffset before the steps.
struct PieceNumbering {
    int first = 0;
    int all = 0;
    PlanePoint offset;
    SpacePoint spaceOffset;
};
std::vector<Plate> PieceCopies(const CalcState& st, const std::vector<Plate>& plates, int pieces, PlanePoint step,
                               SpacePoint spaceStep, const PieceNumbering& numbering = {});
// The nesting step: the developed plates of the fabrication moved onto their sheets by the
// nesting's placements, the sheets set side by side for the drawing, and the cut list (masses
// at the thickness S). With a quantity, `developed` holds every piece's plates (PieceCopies),
// as the nesting's placements do.
PatternNesting NestedPattern(const Fabrication& fabrication, const std::vector<Plate>& developed,
                             const Nesting& nesting, double S);
// The same for any plates: `developed[i]` of area `areas[i]` (mm^2) goes where the nesting's
// placement i puts it; `lengths` are the welds and cuts of them all.
PatternNesting NestedPattern(const std::vector<Plate>& developed, const std::vector<double>& areas,
                             const Nesting& nesting, double S, SeamLengths lengths);

// LaidOutPlates, each plate also carrying the pieces of `lines` that cross it (clipped to its
// bare outline, between its joints and strake seams) and the points of `points` on its edges,
// placed exactly like its outline, and, when bend lines cross it, its forming table.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication, const std::vector<SurfaceLine>& lines,
                                 const std::vector<SurfacePoint>& points);

// All steps. With the default settings exactly the one-piece development; otherwise the
// plates of MakeFabrication over as many lines as the development that is cut has, and with a
// sheet their nesting (with no division given, the division of ChooseDivision). Throws
// FloatingPointError when the development cannot be made, FabricationError when the settings
// do not suit the piece, NestingCancelled when `stop` is requested while divisions are nested
// (`progress` counts them).
// One piece of an order: its line, its state and its own plate settings (their quantity: how
// many of it).
struct OrderPiece {
    int line = 0;
    CalcState state;  // completely calculated
    FabricationSettings settings;
};
// The order's pieces, each divided by its own settings (with no division given, the one that
// costs least for all the line's pieces), every piece's plates named by its number among all
// the order's, all of them nested together on `order`'s sheets (its sheet, gaps and stock on
// hand). Every piece must have the thickness of the first. Throws FabricationError (with the line in
// `failedLine`) as MakePattern does for a piece, std::invalid_argument without a piece, a sheet
// or one thickness, and NestingCancelled.
// `progress` counts the lines made, then the nesting of them all, as one step more.
Pattern MakeOrder(const std::vector<OrderPiece>& pieces, const FabricationSettings& order,
                  const PatternOptions& options = {}, std::stop_token stop = {}, int* failedLine = nullptr,
                  NestingProgress* progress = nullptr);

Pattern MakePattern(const CalcState& st, const FabricationSettings& settings = {},
                    const PatternOptions& options = {}, std::stop_token stop = {},
                    NestingProgress* progress = nullptr);

}  // namespace zem
