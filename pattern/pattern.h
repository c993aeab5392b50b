#pragma once
// The pattern as it is cut: one value holding the geometry every shop output draws (DXF, the
// 1:1 template, the coordinate table, JSON, the accuracy report). Writers only format it; the
// window keeps the pattern of its calculation and saves from it.
//
// MakePattern builds it in named steps, each a pure function that can be run and tested alone,
// each declared with its own file's header:
//   DevelopPattern -> PlateOf (develop.h) -> BendLinesOf (bend_lines.h) -> MakeAccuracyReport
//   -> MakeDevelopableReport (reports.h) -> CutSize -> BlankSize (here); with plate settings
//   MakeFabrication (fabrication.h), DevelopedPlates and LaidOutPlates (sheet_layout.h), the
//   nesting (nesting.h, division_choice.h) and NestedPattern (nested_sheets.h).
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
#include "pattern/bend_lines.h"
#include "pattern/develop.h"
#include "pattern/division_choice.h"
#include "pattern/fabrication.h"
#include "pattern/forming.h"
#include "pattern/nested_sheets.h"
#include "pattern/nesting.h"
#include "pattern/plate.h"
#include "pattern/reports.h"
#include "pattern/sheet_layout.h"

namespace zem {

// What the pattern is built with beyond the calculated state.
struct PatternOptions {
    // A bend line every this many degrees of the lower circle, from point 0, besides the ones
    // through the named lower points; 0: none.
    double bendStepDeg = 0;
    // Bend lines close enough that the surface turns by at most this many degrees between
    // neighbours, besides the ones above; 0: none.
    double bendAngleDeg = 0;
};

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

// The blank is ordered in whole millimetres; no trimming allowance is added here.
inline constexpr double kBlankRoundingMm = 1;

// Step 4: the size of the bounding box of all plates (at least one).
PlaneSize CutSize(const std::vector<Plate>& plates);
// Step 5: the rectangle to order.
PlaneSize BlankSize(PlaneSize cut);

// Step 6, for settings other than the default: the lines the plates are cut along. The
// developable rulings when a smooth developable band joins the circles, else equal angles.
LineDeveloper PlateDeveloper(const CalcState& st, bool* developable = nullptr);

// Whether the pattern that is cut folds over itself: a plate's outline that encloses no
// positive area (counterclockwise) or crosses or touches itself. This, not the 12-division
// marking-out pattern, decides whether shop outputs can be made.
FoldOver CutFoldOverOf(const Pattern& pattern);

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
