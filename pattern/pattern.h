#pragma once
// The pattern as it is cut: one value holding the geometry every shop output draws (DXF, the
// 1:1 template, the coordinate table, JSON, the accuracy report). Writers only format it; the
// window keeps the pattern of its calculation and saves from it.
//
// MakePattern builds it in named steps, each a pure function that can be run and tested alone:
//   DevelopPattern -> PlateOf -> MakeAccuracyReport -> CutSize -> BlankSize.

#include <optional>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/plane.h"
#include "calc/refined.h"
#include "pattern/fabrication.h"

namespace zem {

enum class MarkKind {
    Generator,  // a straight line of the surface, scribed as a rolling guide
    BendLine,   // a fold of the developable surface
    MatchMark,  // a short line where two plates meet
};

// An open line marked on the plate, never cut.
struct Mark {
    MarkKind kind = MarkKind::Generator;
    std::string label;  // "0-A", "1-A1", ...
    PlanePoint from;
    PlanePoint to;
};

struct NamedPoint {
    std::string name;              // "0".."12", "A".."A12"
    PlanePoint at;
    std::size_t outlineIndex = 0;  // its vertex in Plate::outline
};

struct PlaneSize {
    double width = 0;
    double height = 0;
};

// What the plate table says of one plate of a divided pattern.
struct PlateFacts {
    int column = 0;                 // 0-based, going round from the seam
    int ring = 0;                   // 0-based, from the lower circle up
    double area = 0;                // of the cut outline, mm^2
    PlaneSize blank;                // the smallest rectangle holding the cut outline, mm
    std::optional<bool> fits;       // on the stock sheet, when one is given
    PlaneSize onSheet;              // the rectangle taken on the sheet (the blank without a sheet)
    double turnedDegrees = 0;       // how far the plate is turned from its developed position
};

struct Plate {
    std::string name;
    Polyline outline;  // closed (first point not repeated), in cutting order
    std::vector<NamedPoint> points;
    std::vector<Mark> marks;
    PlaneBox bounds;  // of the outline
    PlateFacts facts;  // filled for the plates of a divided pattern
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

struct Pattern {
    CalcState state;  // the completely calculated state it was made from (inputs, L1..L13)
    int N = 0;        // divisions per circle of the refined development
    std::vector<Plate> plates;
    AccuracyReport accuracy;
    PlaneSize divisionSize;  // B1 x B2: the overall size by the 12 divisions, as the window shows
    PlaneSize cutSize;       // the bounding box of everything that is cut
    PlaneSize blankSize;     // the rectangle to order, cutSize rounded up to whole millimetres

    // The fabrication the plates were cut by. With the default settings the one plate is the
    // whole refined development, as the window marks it, and nothing below is filled.
    FabricationSettings settings;
    bool divided = false;        // the plates come from MakeFabrication
    bool developable = false;    // ... cut along the developable rulings (else equal angles)
    Division division;
    bool allFit = true;          // every plate fits the stock sheet (true without a sheet)
    double sheetUse = 0;         // plate areas over the rectangles they take
    std::optional<Division> smallestFitting;  // the user's division does not fit; this does
};

// Settings that leave the pattern as the window's one-piece development.
bool IsDefault(const FabricationSettings& settings);

// Plates of a division laid out for cutting: gap between neighbours, mm. Wide enough for the
// plate names and the match-mark numbers written beside them, and for a torch to pass.
inline constexpr double kPlateLayoutGapMm = 100;

// The blank is ordered in whole millimetres; no trimming allowance is added here.
inline constexpr double kBlankRoundingMm = 1;

// Step 1: the refined development that meets the stopping rule (ComputeRefined).
RefinedDevelopment DevelopPattern(const CalcState& st);
// Step 2: the whole plate of a refined development: the outline (lower edge from the left seam
// end through 0 to the right one, then the upper edge back through A), the 26 division points
// and the 11 generators k-Ak inside the outline (the seam lines 6-A6 and 12-A12 are cut edges).
Plate PlateOf(const RefinedDevelopment& refined);
// Step 3: st a completely calculated state, refined made from it.
AccuracyReport MakeAccuracyReport(const CalcState& st, const RefinedDevelopment& refined);
// Step 4: the size of the bounding box of all plates (at least one).
PlaneSize CutSize(const std::vector<Plate>& plates);
// Step 5: the rectangle to order.
PlaneSize BlankSize(PlaneSize cut);

// Step 6, for settings other than the default: the lines the plates are cut along. The
// developable rulings when a smooth developable band joins the circles, else equal angles.
LineDeveloper PlateDeveloper(const CalcState& st, bool* developable = nullptr);
// Step 7: the plates of a fabrication laid out for cutting, each turned as it lies on the
// stock sheet (or to its blank without one), ring by ring in rows, kPlateLayoutGapMm apart,
// with its name, match marks and table row.
std::vector<Plate> LaidOutPlates(const Fabrication& fabrication);

// All steps. With the default settings exactly the one-piece development; otherwise the
// plates of MakeFabrication over as many lines as the refined development has. Throws
// FloatingPointError when the development cannot be made, FabricationError when the settings
// do not suit the piece.
Pattern MakePattern(const CalcState& st, const FabricationSettings& settings = {});

}  // namespace zem
