#pragma once
// From a development to the plates a shop cuts: where the seam lies, how the piece is divided
// (joints along true lines of the surface, strakes one above the other), the allowances on each
// edge, the kerf, and whether each plate fits a stock sheet. Everything here is geometry of the
// pattern plane; nothing is drawn or written.
//
// A plate is a stretch of one flat strip between two of its lines and between two strake
// curves. Because every plate is cut from the same strip, neighbouring plates share their joint
// edges point for point, and the plates of a division put together give the one-piece outline.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/plane.h"
#include "calc/strip.h"
#include "pattern/joints.h"
#include "pattern/problem.h"
#include "pattern/stock.h"

namespace zem {

inline constexpr int kMaxJoints = 8;   // plates around the piece
inline constexpr int kMaxStrakes = 4;  // rings one above the other
// Allowances beyond this are no longer an allowance but another part (mm).
inline constexpr double kMaxAllowanceMm = 200;
// Kerfs of plasma, laser and oxy-fuel cutting lie well below this (mm).
inline constexpr double kMaxKerfMm = 10;
// The seam and the joints are given within one turn either way (degrees).
inline constexpr double kMaxAngleDegrees = 360;
// A gap between nested plates beyond this is no longer a web but wasted steel (mm).
inline constexpr double kMaxPlateGapMm = 200;

// How the shop cuts the piece. The defaults give the one-piece outline of today's development.
struct FabricationSettings {
    // Added outward to each edge, mm; a negative value takes a weld gap off the edge.
    double allowanceLower = 0;  // the edge on the lower circle
    double allowanceUpper = 0;  // the edge on the upper circle
    // Each side of every joint, the seam included. "Start" is the side of the plate that begins
    // at the joint going round from the seam (and the lower edge of a ring above a strake
    // seam); "end" the side of the plate that ends there (and the upper edge of the ring below).
    double allowanceJointStart = 0;
    double allowanceJointEnd = 0;
    double kerf = 0;  // mm; the contour is offset outward by half of it
    double seamAngleDegrees = 180;  // on the lower circle, from point 0 towards point 1
    // Plates around at equal angles from the seam, or the joints' own lower-circle angles
    // (degrees, the seam not among them); none of both with a sheet: chosen.
    std::optional<int> joints;
    std::vector<double> jointAnglesDegrees;
    std::optional<int> strakes;
    std::optional<StockSheet> sheet;
    double sheetGap = 10;  // kept free along every edge of the sheet, mm
    // Between the cut contours of two plates nested on one sheet, mm; none: DefaultPlateGap.
    std::optional<double> plateGap;
};

// The first problem of the settings on their own; nothing when sound.
std::optional<FabricationProblem> CheckSettings(const FabricationSettings& settings);
// The same as vokrazv's English sentence.
std::optional<std::string> Validate(const FabricationSettings& settings);

// A short tick across a joint edge into the plate, at the same point of the piece on both
// plates that meet there, and the joint's number; the tick stands a third of the way along the
// edge so that a plate turned end for end shows it at once.
struct MatchMark {
    PlanePoint from;  // on the joint edge
    PlanePoint to;    // inside the plate
    std::string label;
};

// A plate rolled onto the piece, as it lies on the neutral surface without allowances or kerf:
// the lines of the surface it is cut and bent along, from the joint where it begins (going
// round from the seam, so that the lower angle grows) to the one where it ends, each from its
// point on the plate's lower edge to its point on the upper edge (on a circle or on a strake
// seam), mm. Every 3D output takes the plate's place in space from here.
struct RolledPlate {
    std::vector<SpacePoint> lower;
    std::vector<SpacePoint> upper;
};

// The piece as every plate's name begins, and as a drawing or model of the whole piece is
// named: "Dn400 Dv200 H300".
std::string PieceName(const CalcState& st);

struct CutPlate {
    std::string name;  // "Dn2000 Dv1000 H800 лист 2 из 4"
    int column = 0;    // 0-based, going round from the seam
    int ring = 0;      // 0-based, from the lower circle up
    Polyline bare;     // the plate without allowances or kerf, counterclockwise
    // The cut contour: counterclockwise, closed without repeating its first point, starting at
    // the plate's lower corner at its first joint, the lower edge first.
    Polyline outline;
    std::vector<MatchMark> marks;
    double area = 0;                 // of the outline, mm^2
    TurnedRectangle blank;           // the smallest rectangle holding the outline
    std::optional<SheetFit> fit;     // with a sheet: the fit at the best angle
    RolledPlate rolled;              // the bare plate in space
};

struct Division {
    int joints = 1;
    int strakes = 1;
    int Plates() const { return joints * strakes; }
};

struct Fabrication {
    JointedStrip developed;
    Division division;
    std::vector<CutPlate> plates;
    FabricationSettings settings;  // what it was made with
    bool allFit = true;    // every plate fits the sheet (true without a sheet)
    double blankUse = 0;   // plate areas over the areas of their blanks (smallest rectangles)
    // With a sheet: plate areas over the stock sheets bought, one plate to a sheet; else 0.
    double steelUse = 0;
    // When the division was the user's and a plate does not fit: the smallest that fits.
    std::optional<Division> smallestFitting;
};

// The plates of a calculated piece. Validate first (its message comes as
// FabricationError), then the piece's own checks (FabricationError). When a sheet is given and
// the division is not, the division is the one of fewest plates that all fit, trying more
// joints before more strakes; if none fits, the largest division is returned with allFit false.
Fabrication MakeFabrication(const CalcState& st, const LineDeveloper& develop, int halfCount,
                            const FabricationSettings& settings);

}  // namespace zem
