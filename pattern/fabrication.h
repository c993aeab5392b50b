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

inline constexpr int kMaxJoints = 24;  // plates around the piece, in one strake
inline constexpr int kMaxStrakes = 8;  // rings one above the other
// The divisions a sheet alone chooses from (uniform, staggered): wider ones are given by hand.
inline constexpr int kChoiceMaxJoints = 8;
inline constexpr int kChoiceMaxStrakes = 4;
// Counts around the choice also looks at with the strake seams set for the sheet: with its lower
// strakes lowered a division of more plates around than equal shares allow may fit, and the
// narrower plates share sheets better.
inline constexpr int kSeamChoiceMaxJoints = 12;
// Joints of neighbouring strakes closer than this along their common seam would make a weld
// crossing; the default keeps five plate thicknesses, and never less than this (mm).
inline constexpr double kMinDefaultJointOffsetMm = 100;
inline constexpr double kJointOffsetPerThickness = 5;
// An offset beyond this is a typing error, not a stagger (mm).
inline constexpr double kMaxJointOffsetMm = 5000;
// Prices a shop sees for hot-rolled plate and its work, roubles: plate by the kilogram; a weld
// seam by the metre, growing with the thickness (more passes); a plasma or oxy-fuel cut by the
// metre, likewise. Editable; they only weigh one division against another.
inline constexpr double kDefaultSteelPricePerKg = 90;
inline constexpr double kDefaultWeldPricePerMetrePerMm = 100;  // 3 mm: 300 per metre
inline constexpr double kDefaultCutPricePerMetrePerMm = 10;    // 3 mm: 30 per metre
inline constexpr double kMaxPrice = 1e6;
// Allowances beyond this are no longer an allowance but another part (mm).
inline constexpr double kMaxAllowanceMm = 200;
// Kerfs of plasma, laser and oxy-fuel cutting lie well below this (mm).
inline constexpr double kMaxKerfMm = 10;
// The seam and the joints are given within one turn either way (degrees).
inline constexpr double kMaxAngleDegrees = 360;
// A gap between nested plates beyond this is no longer a web but wasted steel (mm).
inline constexpr double kMaxPlateGapMm = 200;
// Pieces of one order nested together; more is a series, planned otherwise.
inline constexpr int kMaxQuantity = 999;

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
    // Each strake its own plates, bottom to top: their number (instead of `joints`), or all
    // their joint angles (degrees on the lower circle, instead of jointAnglesDegrees; the seam
    // is no joint of a strake unless listed). Either sets the number of strakes.
    std::vector<int> platesPerStrake;
    std::vector<std::vector<double>> jointAnglesByStrake;
    // The strake seams' heights, mm along the piece's line 6-A6 from the lower circle, bottom
    // to top (one fewer than the strakes); empty: equal shares of the way between the circles'
    // planes.
    std::vector<double> strakeHeightsMm;
    // The least distance between joints of neighbouring strakes along their common seam, mm;
    // none: DefaultJointOffset. 0 lets joints line up (a cross joint).
    std::optional<double> jointOffset;
    // What a division costs, for the choice of one with a sheet (roubles); none: the defaults
    // below for the thickness.
    std::optional<double> steelPrice;  // per kg of the sheets bought
    std::optional<double> weldPrice;   // per metre of weld seam
    std::optional<double> cutPrice;    // per metre of cut contour
    // How long the choice of a division may look, seconds; none: as long as it takes. When the
    // time runs out the best division found so far is taken, and the pattern says so.
    std::optional<double> choiceSeconds;
    std::optional<StockSheet> sheet;
    double sheetGap = 10;  // kept free along every edge of the sheet, mm
    // Between the cut contours of two plates nested on one sheet, mm; none: DefaultPlateGap.
    std::optional<double> plateGap;
    // Pieces made alike: the plates of all of them are nested together, and the choice of a
    // division weighs the whole order. More than one needs a sheet.
    int quantity = 1;
    // Sheets on hand, used before any is bought (the smallest first: remnants, then the cheaper
    // sizes); what they do not hold is nested on bought sheets of `sheet`, which they need.
    std::vector<StockItem> stock;
};

// The longest a choice of a division may be given, s.
inline constexpr double kMaxChoiceSeconds = 3600;

// Five plate thicknesses, at least kMinDefaultJointOffsetMm.
double DefaultJointOffset(double S);
// The offset the settings ask for on this piece.
double JointOffsetOf(const CalcState& st, const FabricationSettings& settings);
// The prices the settings ask for on a sheet of thickness S: their own, else the defaults.
struct Prices {
    double steelPerKg = 0;
    double weldPerMetre = 0;
    double cutPerMetre = 0;
    bool defaults = true;  // none of the three was given
};
Prices PricesOf(const FabricationSettings& settings, double S);

// Whether the settings give the plates around in any form, and the number of strakes they fix
// (by --strakes, a list per strake, or the strake heights).
bool JointsGiven(const FabricationSettings& settings);
std::optional<int> StrakesOf(const FabricationSettings& settings);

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

// The name of plate `number` of `count` of a piece: "Dn2000 Dv1000 H800 деталь 2 из 4"; of
// an order of more than one piece, also which piece (1-based) it is of:
// "Dn2000 Dv1000 H800 изделие 3 из 20 деталь 2 из 4".
std::string PlateName(const CalcState& st, int number, int count, int piece = 1, int pieces = 1);
// A match mark's label on a plate of piece `piece`: of an order of more than one piece, the
// piece's number before the joint's ("3-5"), so that plates of two pieces never seem to meet.
std::string PieceMarkLabel(const std::string& label, int piece, int pieces);

struct CutPlate {
    std::string name;  // "Dn2000 Dv1000 H800 деталь 2 из 4"
    int column = 0;    // 0-based, going round from the seam
    int ring = 0;      // 0-based, from the lower circle up
    Polyline bare;     // the plate without allowances or kerf, counterclockwise
    // The cut contour: counterclockwise, closed without repeating its first point, starting at
    // the plate's lower corner at its first joint, the lower edge first.
    Polyline outline;
    std::vector<MatchMark> marks;
    double area = 0;                 // of the outline, mm^2
    Polyline hull;                   // the outline's convex hull (ConvexHullOf)
    TurnedRectangle blank;           // the smallest rectangle holding the outline
    std::optional<SheetFit> fit;     // with a sheet: the fit at the best angle
    RolledPlate rolled;              // the bare plate in space
};

// How the piece is divided. `joints` plates in every strake unless `around` gives each strake
// its own count (bottom to top); strake seams at equal shares unless `shares` gives them (the
// pencil plane's share of the way from the lower circle's plane to the upper one, one per seam,
// increasing).
struct Division {
    Division() = default;
    Division(int joints_, int strakes_) : joints(joints_), strakes(strakes_) {}
    int joints = 1;
    int strakes = 1;
    std::vector<int> around;
    std::vector<double> shares;
    int Around(int strake) const {
        return around.empty() ? joints : around[static_cast<std::size_t>(strake)];
    }
    int Plates() const {
        int n = 0;
        for (int r = 0; r < strakes; ++r) n += Around(r);
        return n;
    }
    // The number of plates of the strakes below `strake`.
    int PlatesBelow(int strake) const {
        int n = 0;
        for (int r = 0; r < strake; ++r) n += Around(r);
        return n;
    }
    bool Uniform() const { return around.empty(); }
};
// "8" or "10,8,6": plates around, bottom to top.
std::string AroundText(const Division& division);
// The strake seams of a division, mm along the piece's line 6-A6 from the lower circle, bottom
// to top (none for one strake).
std::vector<double> StrakeHeightsOf(const CalcState& st, const Division& division);

struct Fabrication {
    JointedStrip developed;  // the strip of the lowest strake
    // Each strake's strip, bottom to top: the same lines of the surface in every one, laid flat
    // from that strake's first joint, so that plates meeting at a strake seam share its points.
    std::vector<JointedStrip> rings;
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
// The developed strips of the last division made, for the next one with the same joints: the
// strake seams do not move the joints, so a search that makes one division at many seam
// heights develops its strips once. For the calls of one search only: one piece, one line
// developer and one halfCount.
struct StripCache {
    bool valid = false;
    int halfCount = 0;
    double seam = 0;
    std::vector<std::vector<double>> joints;
    std::vector<JointedStrip> rings;
    JointedStrip developed;
};

// The given division (joints and strakes given, with a sheet) only if every plate fits the
// sheet; nothing as soon as one does not, without the search for the smallest that would: a
// search over divisions asks no more. Throws as MakeFabrication.
std::optional<Fabrication> FittingFabrication(const CalcState& st, const LineDeveloper& develop, int halfCount,
                                              const FabricationSettings& settings, StripCache* cache = nullptr);
// How many strakes of the given division (as FittingFabrication takes it), from the bottom, have
// every plate fitting the sheet; all of them when the division fits. Throws as MakeFabrication.
int StrakesFitting(const CalcState& st, const LineDeveloper& develop, int halfCount,
                   const FabricationSettings& settings, StripCache* cache = nullptr);
// Whether every plate of the given strake (0 the lowest) of that division fits the sheet, only
// its plates made: what StrakesFitting > strake says when the strakes below it fit. Throws as
// MakeFabrication, for that strake (and the joints' offset at every seam).
bool StrakeFits(const CalcState& st, const LineDeveloper& develop, int halfCount, const FabricationSettings& settings,
                int strake, StripCache* cache = nullptr);

// What is welded and cut for the plates of a fabrication, mm: every cut contour once round; every
// joint (the seam included) and strake seam once, on the bare plates.
struct SeamLengths {
    double weld = 0;
    double cut = 0;
};
SeamLengths LengthsOf(const Fabrication& fabrication);

}  // namespace zem
