#pragma once
// From a development to the plates a shop cuts: where the seam lies, how the piece is divided
// (joints along true lines of the surface, strakes one above the other), the allowances on each
// edge, the kerf, and whether each plate fits a stock sheet. Everything here is geometry of the
// pattern plane; nothing is drawn or written.
//
// A plate is a stretch of one flat strip between two of its lines and between two strake
// curves. Because every plate is cut from the same strip, neighbouring plates share their joint
// edges point for point, and the plates of a division put together give the one-piece outline.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/plane.h"
#include "calc/strip.h"
#include "pattern/stock.h"

namespace zem {

inline constexpr int kMaxJoints = 8;   // plates around the piece
inline constexpr int kMaxStrakes = 4;  // rings one above the other
// Allowances beyond this are no longer an allowance but another part (mm).
inline constexpr double kMaxAllowanceMm = 200;
// Kerfs of plasma, laser and oxy-fuel cutting lie well below this (mm).
inline constexpr double kMaxKerfMm = 10;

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
};

// The first problem of the settings on their own, as an English sentence; nothing when sound.
std::optional<std::string> Validate(const FabricationSettings& settings);

// A problem of the settings with this piece (an allowance that makes an edge cross itself, a
// plate narrower than its allowances, a strake plane that does not cross every line once).
class FabricationError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Lines of the surface from the lower-circle angle `from` to `to` (radians), count + 1 of them
// with the first at `from` and the last at `to`: the equal-angle lines or the developable ones.
using LineDeveloper = std::function<std::vector<SpaceLine>(double from, double to, int count)>;
LineDeveloper EqualAngleDeveloper(const PieceCircles& piece);
// The developable rulings: lower angles evenly spaced, each upper angle the one of the ruling
// from it (calc/developable.h). Only for a piece whose DevelopableBand is Smooth.
LineDeveloper DevelopableDeveloper(const PieceCircles& piece);

// The whole development from its half (line 0 on the y axis, the seam last): the half mirrored
// (x -> -x in the plane; y -> -y and the angles negated in space) from the left seam end at
// angle -pi, then the half itself up to the right seam end at pi.
FlatStrip WholeStrip(const FlatStrip& half);

// The whole development with its seam at seamAngle (radians) and a line exactly at each joint
// angle. halfCount lines' steps make half the circle. With the seam at pi, the window's seam,
// the half is laid flat and mirrored, so that without joints the result is WholeStrip of
// LayFlat(develop(0, pi, halfCount)); joints that are not symmetric about the y axis, or
// another seam, lay the whole circle flat from the seam. jointLines gives the index of the line
// at the seam's start, each joint in order round, and the seam's end.
struct JointedStrip {
    FlatStrip strip;
    std::vector<std::size_t> jointLines;
};
JointedStrip DevelopWithJoints(const LineDeveloper& develop, int halfCount, double seamAngle,
                               std::vector<double> jointAngles);

// The fraction along each line of the strip at which the plane of strake seam `seam` of
// `strakes` cuts it. The plane belongs to the pencil of the two circles' planes, at a share
// seam / strakes of the way from the lower plane to the upper one (z = share * H when they are
// parallel), so that the welded seam is a flat circle-like curve a fitter can check with a
// straight edge. Throws FabricationError when a plane does not cut every line between its ends.
std::vector<double> StrakeFractions(const FlatStrip& strip, const PieceCircles& piece, int seam, int strakes);

// A short tick across a joint edge into the plate, at the same point of the piece on both
// plates that meet there, and the joint's number; the tick stands a third of the way along the
// edge so that a plate turned end for end shows it at once.
struct MatchMark {
    PlanePoint from;  // on the joint edge
    PlanePoint to;    // inside the plate
    std::string label;
};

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
    bool allFit = true;    // every plate fits the sheet (true without a sheet)
    double sheetUse = 0;   // plate areas over the areas of the rectangles they are cut from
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
