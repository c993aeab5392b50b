#include "pattern/reports.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "calc/calculation.h"
#include "calc/developable.h"
#include "calc/rollcheck.h"

namespace zem {

namespace {

// The roll check rolls the development that is cut, laid out again with at least this many
// divisions. It recovers the sheet's bend lines from the rate of change of the flat edge's
// curvature, a third derivative of the flat points; from the few hundred divisions the cut
// outline needs (N 144 on the Alfa 60 piece) that rate is noisy enough to make the developable
// pattern's own bend lines seem to cross, and its upper edge seem 0.12 mm off. At 1440 it lands
// within 0.02 mm on every piece tried. The denser development differs from the cut one by no
// more than the stopping rule's 0.05 mm, so the figure stands for the pattern that is cut.
constexpr int kRollCheckDivisions = 1440;

PlanePoint Lerp(PlanePoint a, PlanePoint b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }
PlanePoint Midpoint(PlanePoint a, PlanePoint b) { return Lerp(a, b, 0.5); }

// The largest distance of the vertices and chord midpoints of a half edge from another one.
double EdgeDistance(const Polyline& half, const Polyline& from) {
    PolylineNearness nearness(from);
    double worst = 0;
    for (std::size_t i = 0; i < half.size(); ++i) {
        worst = std::max(worst, nearness.Distance(half[i]));
        if (i + 1 < half.size()) worst = std::max(worst, nearness.Distance(Midpoint(half[i], half[i + 1])));
    }
    return worst;
}

PlaneSize SizeOf(const Polyline& outline) {
    const PlaneBox box = BoundingBox(outline);
    return {box.Width(), box.Height()};
}

// The named point (0..12, A..A12) farthest from its place in the other set, and how far; the
// first of equals. The mirrored half lies exactly as far off, so points 0..6 and A..A6 decide.
std::pair<double, std::string> FarthestNamedPoint(const DivisionPoints& a, const DivisionPoints& b) {
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    std::pair<double, std::string> farthest{0, ""};
    for (std::size_t k = 0; k <= 6; ++k) {
        const double lower = Distance(a.lower[k], b.lower[k]);
        const double upper = Distance(a.upper[k], b.upper[k]);
        if (lower > farthest.first || farthest.second.empty()) farthest = {lower, lowerNames[k]};
        if (upper > farthest.first) farthest = {upper, upperNames[k]};
    }
    return farthest;
}

// A pattern given by its half edges and its named points 0..6, A..A6, against the developable.
DistanceFromDevelopable Compare(const Polyline& lowerHalf, const Polyline& upperHalf,
                                const std::array<PlanePoint, 13>& lowerNamed,
                                const std::array<PlanePoint, 13>& upperNamed,
                                const CutDevelopment& developable) {
    DistanceFromDevelopable d;
    std::tie(d.namedPoints, d.namedPoint) = FarthestNamedPoint({lowerNamed, upperNamed},
                                                               {developable.lowerDivision, developable.upperDivision});
    d.edge = std::max(EdgeDistance(lowerHalf, developable.strip.lower),
                      EdgeDistance(upperHalf, developable.strip.upper));
    d.size = SizeOf(WholeOutline(lowerHalf, upperHalf));
    const PlaneSize own = SizeOf(WholeOutline(developable.strip.lower, developable.strip.upper));
    d.widthDifference = d.size.width - own.width;
    d.heightDifference = d.size.height - own.height;
    return d;
}

RollFigure Roll(const PieceCircles& piece, const FlatStrip& strip) {
    const RollCheck check = RollBack(piece, strip);
    return {check.upperMiss, check.bendLinesCross};
}

// The development to roll: dev itself when it has enough divisions, else the same kind laid out
// again at kRollCheckDivisions.
FlatStrip RollStrip(const CalcState& st, const CutDevelopment& dev) {
    if (dev.N >= kRollCheckDivisions) return dev.strip;
    if (!dev.developable) return CutDevelopmentOf(DevelopRefined(st, kRollCheckDivisions)).strip;
    return DevelopableStrip(PieceCircles(st), kRollCheckDivisions);
}


EdgeAccuracy Edge(double neutralDiameter, double chord, const Polyline& half) {
    EdgeAccuracy edge;
    edge.neutralLength = std::numbers::pi * neutralDiameter;
    edge.divisionLength = 12 * chord;
    edge.refinedLength = 2 * PolylineLength(half);  // the other half is its mirror image
    edge.divisionShortfall = edge.neutralLength - edge.divisionLength;
    edge.refinedShortfall = edge.neutralLength - edge.refinedLength;
    return edge;
}

}  // namespace

AccuracyReport MakeAccuracyReport(const CalcState& st, const CutDevelopment& dev) {
    AccuracyReport report;
    report.N = dev.N;
    report.goalMet = dev.goalMet;
    report.outlineDeviation = dev.outlineDeviation;
    report.lengthError = std::max(dev.lowerLengthError, dev.upperLengthError);
    report.lower = Edge(st.DnNeutral, st.ChordN, dev.strip.lower);
    report.upper = Edge(st.DvNeutral, st.ChordV, dev.strip.upper);
    std::tie(report.largestShift, report.shiftPoint) =
        FarthestNamedPoint(DivisionPointsOf(st), {dev.lowerDivision, dev.upperDivision});
    return report;
}

DevelopableReport MakeDevelopableReport(const CalcState& st, const CutDevelopment& dev,
                                        const CutDevelopment& refined) {
    DevelopableReport report;
    report.smooth = dev.developable;
    const PieceCircles piece(st);
    report.refinedRoll = Roll(piece, RollStrip(st, refined));
    if (!dev.developable) {
        report.cutRoll = report.refinedRoll;
        return report;
    }
    report.cutRoll = Roll(piece, RollStrip(st, dev));
    const DivisionPoints division = DivisionPointsOf(st);
    const Polyline lowerHalf(division.lower.begin(), division.lower.begin() + 7);
    const Polyline upperHalf(division.upper.begin(), division.upper.begin() + 7);
    report.division = Compare(lowerHalf, upperHalf, division.lower, division.upper, dev);
    report.refined = Compare(refined.strip.lower, refined.strip.upper, refined.lowerDivision,
                             refined.upperDivision, dev);
    // The marked lines k-Ak of the cut pattern's own named points against its bend lines.
    DevelopableDevelopment named;
    named.lowerDivision = dev.lowerDivision;
    named.upperDivision = dev.upperDivision;
    for (std::size_t k = 0; k <= 6; ++k)
        named.bendLines[k] = {dev.strip.lower[dev.lowerIndex[k]], dev.strip.upper[dev.lowerIndex[k]]};
    report.markedLineDeviationDeg = LargestMarkedLineDeviationDeg(named);
    return report;
}

}  // namespace zem
