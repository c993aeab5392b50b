#include "pattern/pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/calculation.h"
#include "calc/convergence.h"
#include "calc/developable.h"
#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

constexpr double kPi = std::numbers::pi;

// The roll check rolls the development that is cut, laid out again with at least this many
// divisions. It recovers the sheet's bend lines from the rate of change of the flat edge's
// curvature, a third derivative of the flat points; from the few hundred divisions the cut
// outline needs (N 144 on the Alfa 60 piece) that rate is noisy enough to make the developable
// pattern's own bend lines seem to cross, and its upper edge seem 0.12 mm off. At 1440 it lands
// within 0.02 mm on every piece tried. The denser development differs from the cut one by no
// more than the stopping rule's 0.05 mm, so the figure stands for the pattern that is cut.
constexpr int kRollCheckDivisions = 1440;

// Two bend lines closer than this (degrees of the lower circle) are one: a step of 7.5 degrees
// lands on 30 by arithmetic that may be a unit in the last place off.
constexpr double kSameBendLineDeg = 1e-6;

PlanePoint Lerp(PlanePoint a, PlanePoint b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }
PlanePoint Midpoint(PlanePoint a, PlanePoint b) { return Lerp(a, b, 0.5); }

CutDevelopment FromConverged(ConvergedStrip converged, bool developable) {
    CutDevelopment dev;
    dev.developable = developable;
    static_cast<ConvergenceFigures&>(dev) = converged;
    dev.strip = std::move(converged.strip);
    return dev;
}

// The developable half with r times the rulings of the one at 12 divisions: between each two
// neighbouring rulings through named points, r times as many equal steps of the lower angle as
// that one has. Converge compares the strip at n with the one at 4n vertex by vertex (vertex i
// against the stretch around vertex 4i); DevelopableStrip chooses its steps afresh for every n,
// rounding each stretch's count up on its own, so there vertex 4i drifts off vertex i by a few
// steps per stretch and the comparison measures the drift, not the error (the default piece
// never met the 0.05 mm rule that way). Here the counts scale exactly, so the comparison holds,
// and r = 1 is DevelopDevelopable's strip at 12.
struct ScaledDevelopable {
    FlatStrip strip;
    std::array<std::size_t, 7> lowerIndex{};
    std::array<std::size_t, 7> upperIndex{};
};

ScaledDevelopable DevelopableScaled(const PieceCircles& piece, const DevelopableDevelopment& base, int r) {
    const std::vector<SpaceLine>& baseLines = base.strip.lines;
    std::vector<std::size_t> breaks;
    for (std::size_t k = 0; k <= 6; ++k) {
        breaks.push_back(base.lowerIndex[k]);
        breaks.push_back(base.upperIndex[k]);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    const auto scale = static_cast<std::size_t>(r);
    std::vector<SpaceLine> lines{baseLines[breaks.front()]};
    for (std::size_t b = 1; b < breaks.size(); ++b) {
        const SpaceLine& from = baseLines[breaks[b - 1]];
        const SpaceLine& to = baseLines[breaks[b]];
        const std::size_t steps = (breaks[b] - breaks[b - 1]) * scale;
        for (std::size_t j = 1; j < steps; ++j) {
            const double t = from.lowerAngle + (to.lowerAngle - from.lowerAngle) * static_cast<double>(j) /
                                                   static_cast<double>(steps);
            lines.push_back(RulingFromLower(piece, t));
        }
        lines.push_back(to);  // the named ruling itself, exactly as the base has it
    }
    ScaledDevelopable out;
    for (std::size_t k = 0; k <= 6; ++k) {
        out.lowerIndex[k] = base.lowerIndex[k] * scale;
        out.upperIndex[k] = base.upperIndex[k] * scale;
    }
    out.strip = LayFlat(std::move(lines));
    return out;
}

// The developable half at the N of the stopping rule, with its named points.
CutDevelopment DevelopDevelopableCut(const CalcState& st) {
    const PieceCircles piece(st);
    const DevelopableDevelopment base = DevelopDevelopable(st, 12);
    ConvergedStrip converged =
        Converge([&](int n) { return DevelopableScaled(piece, base, n / 12).strip; }, kPi * st.DnNeutral,
                 kPi * st.DvNeutral, 12, kRefinedMaxDivisions);
    const int r = converged.N / 12;
    CutDevelopment dev = FromConverged(std::move(converged), true);
    const ScaledDevelopable named = DevelopableScaled(piece, base, r);
    dev.lowerIndex = named.lowerIndex;
    dev.upperIndex = named.upperIndex;
    for (std::size_t k = 0; k <= 6; ++k) {
        dev.lowerDivision[k] = dev.strip.lower[dev.lowerIndex[k]];
        dev.upperDivision[k] = dev.strip.upper[dev.upperIndex[k]];
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        dev.lowerDivision[6 + k] = Mirror(dev.lowerDivision[k]);
        dev.upperDivision[6 + k] = Mirror(dev.upperDivision[k]);
    }
    return dev;
}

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

// A pattern given by its half edges and its named points 0..6, A..A6, against the developable.
DistanceFromDevelopable Compare(const Polyline& lowerHalf, const Polyline& upperHalf,
                                const std::array<PlanePoint, 13>& lowerNamed,
                                const std::array<PlanePoint, 13>& upperNamed,
                                const CutDevelopment& developable) {
    DistanceFromDevelopable d;
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    // The mirrored half lies exactly as far off, so points 0..6 and A..A6 decide.
    for (std::size_t k = 0; k <= 6; ++k) {
        const double lower = Distance(lowerNamed[k], developable.lowerDivision[k]);
        const double upper = Distance(upperNamed[k], developable.upperDivision[k]);
        if (lower > d.namedPoints || d.namedPoint.empty()) {
            d.namedPoints = lower;
            d.namedPoint = lowerNames[k];
        }
        if (upper > d.namedPoints) {
            d.namedPoints = upper;
            d.namedPoint = upperNames[k];
        }
    }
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

// The flat image of the ruling from lower angle t (0..pi) within the developable half: between
// the strip's lines on both sides of it, at the same fraction of the angle on each edge. The
// points then lie on the cut outline's chords, within the chord's sag (the stopping rule's
// tolerance) of the true edge.
Mark BendLineAt(const PieceCircles& piece, const FlatStrip& strip, double t) {
    const std::vector<SpaceLine>& lines = strip.lines;
    std::size_t i = 0;
    while (i + 2 < lines.size() && lines[i + 1].lowerAngle <= t) ++i;
    const SpaceLine& a = lines[i];
    const SpaceLine& b = lines[i + 1];
    const double s = UpperAngleOfRuling(piece, t);
    const double lowerSpan = b.lowerAngle - a.lowerAngle;
    const double upperSpan = b.upperAngle - a.upperAngle;
    const double fl = lowerSpan > 0 ? std::clamp((t - a.lowerAngle) / lowerSpan, 0.0, 1.0) : 0.0;
    const double fu = upperSpan > 0 ? std::clamp((s - a.upperAngle) / upperSpan, 0.0, 1.0) : 0.0;
    Mark mark;
    mark.kind = MarkKind::BendLine;
    mark.from = Lerp(strip.lower[i], strip.lower[i + 1], fl);
    mark.to = Lerp(strip.upper[i], strip.upper[i + 1], fu);
    return mark;
}

}  // namespace

CutDevelopment CutDevelopmentOf(const RefinedDevelopment& refined) {
    CutDevelopment dev;
    dev.developable = false;
    static_cast<ConvergenceFigures&>(dev) = refined;
    dev.strip.lower = refined.lower;
    dev.strip.upper = refined.upper;
    // Equal angles on both circles: line i leaves and meets them at 2 pi i / N.
    for (std::size_t i = 0; i < refined.lower.size(); ++i) {
        const double angle = 2 * kPi * static_cast<double>(i) / refined.N;
        dev.strip.lines.push_back({{}, {}, angle, angle});
    }
    const std::size_t step = static_cast<std::size_t>(refined.N / 12);
    for (std::size_t k = 0; k <= 6; ++k) dev.lowerIndex[k] = dev.upperIndex[k] = k * step;
    dev.lowerDivision = refined.lowerDivision;
    dev.upperDivision = refined.upperDivision;
    return dev;
}

CutDevelopment DevelopPattern(const CalcState& st) {
    if (DevelopableBand(PieceCircles(st)) == BandReach::Smooth) return DevelopDevelopableCut(st);
    return CutDevelopmentOf(ComputeRefined(st));
}

Plate PlateOf(const CutDevelopment& dev) {
    Plate plate;
    plate.name = "1";
    plate.outline = WholeOutline(dev.strip.lower, dev.strip.upper);
    plate.bounds = BoundingBox(plate.outline);

    // Vertex indices in the outline: the lower edge runs from the left seam end (its mirrored
    // half reversed) through 0 to the right seam end, then the upper edge back the same way.
    const std::size_t last = dev.strip.lower.size() - 1;  // the seam's index in either half
    const std::size_t lowerZero = last;
    const std::size_t upperZero = 2 * last + 1 + last;
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k <= 12; ++k) {
        const std::size_t index = k <= 6 ? lowerZero + dev.lowerIndex[k] : lowerZero - dev.lowerIndex[k - 6];
        plate.points.push_back({lowerNames[k], dev.lowerDivision[k], index});
    }
    for (std::size_t k = 0; k <= 12; ++k) {
        const std::size_t index = k <= 6 ? upperZero - dev.upperIndex[k] : upperZero + dev.upperIndex[k - 6];
        plate.points.push_back({upperNames[k], dev.upperDivision[k], index});
    }
    for (std::size_t k = 0; k <= 12; ++k) {
        if (k == 6 || k == 12) continue;
        plate.marks.push_back({MarkKind::Generator, std::string(lowerNames[k]) + "-" + upperNames[k],
                               dev.lowerDivision[k], dev.upperDivision[k]});
    }
    return plate;
}

namespace {

// The lower angles (radians) that split [a, b] so that the surface turns by at most maxDeg
// between neighbours, a and b excluded. The turn between two rulings is the angle between their
// tangent planes' normals, a chord of the curve the normal traces on the unit sphere; the arc of
// that curve, summed over fine steps, is never shorter. Splitting the arc into equal parts no
// longer than maxDeg therefore keeps every chord within it; the arc is interpolated linearly
// between the fine steps, so the parts are taken 1 % shorter than maxDeg.
std::vector<double> SplitByTurn(const PieceCircles& piece, double a, double b, double maxDeg) {
    constexpr int kFine = 256;
    std::vector<double> fine;
    for (int i = 0; i <= kFine; ++i) fine.push_back(a + (b - a) * i / kFine);
    const std::vector<double> steps = BendAnglesDeg(piece, fine);
    std::vector<double> arc{0};
    for (const double step : steps) arc.push_back(arc.back() + step);
    const int parts = static_cast<int>(std::ceil(arc.back() / (0.99 * maxDeg)));
    std::vector<double> split;
    std::size_t i = 0;
    for (int k = 1; k < parts; ++k) {
        const double target = arc.back() * k / parts;
        while (i + 1 < arc.size() && arc[i + 1] < target) ++i;
        const double span = arc[i + 1] - arc[i];
        const double f = span > 0 ? (target - arc[i]) / span : 0;
        split.push_back(fine[i] + (fine[i + 1] - fine[i]) * f);
    }
    return split;
}

// Signed lower angles of the bend lines in degrees, -180 (left seam) .. 180 (right seam), the
// seams excluded: they are cut edges.
std::vector<double> BendLineAnglesDeg(const PieceCircles& piece, double bendStepDeg, double bendAngleDeg) {
    if (!std::isfinite(bendStepDeg) || (bendStepDeg != 0 && bendStepDeg < kMinBendStepDeg))
        throw std::invalid_argument("the bend-line step must be 0 or at least 0.1 degree");
    if (!std::isfinite(bendAngleDeg) || (bendAngleDeg != 0 && bendAngleDeg < kMinBendAngleDeg))
        throw std::invalid_argument("the turn per bend line must be 0 or at least 0.1 degree");
    std::vector<double> angles;
    for (int k = -5; k <= 5; ++k) angles.push_back(30.0 * k);
    if (bendStepDeg > 0)
        for (int j = 1; j * bendStepDeg < 360 - kSameBendLineDeg; ++j) {
            const double a = j * bendStepDeg;
            const double u = a < 180 ? a : a - 360;
            if (std::fabs(std::fabs(u) - 180) < kSameBendLineDeg) continue;
            angles.push_back(u);
        }
    // Between the named lines (the seam included, a cut edge that ends the last flat), mirrored
    // to the left half, whose turns are the mirror images of the right half's.
    if (bendAngleDeg > 0)
        for (int k = 0; k < 6; ++k)
            for (const double t : SplitByTurn(piece, k * kPi / 6, (k + 1) * kPi / 6, bendAngleDeg)) {
                angles.push_back(t * 180 / kPi);
                angles.push_back(-t * 180 / kPi);
            }
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end(),
                             [](double a, double b) { return b - a < kSameBendLineDeg; }),
                 angles.end());
    return angles;
}

}  // namespace

std::string BendLineLabel(int number) { return "Г" + std::to_string(number); }

std::vector<BendAngle> BendLinesOf(const CalcState& st, const CutDevelopment& dev, double bendStepDeg,
                                   Plate& plate, double bendAngleDeg) {
    if (!dev.developable) throw std::invalid_argument("bend lines need the developable development");
    const PieceCircles piece(st);
    const std::vector<double> angles = BendLineAnglesDeg(piece, bendStepDeg, bendAngleDeg);

    // The named lower points' rulings are the strip's own lines; the others fall between lines.
    std::vector<Mark> marks;
    for (std::size_t j = 0; j < angles.size(); ++j) {
        const double u = angles[j];
        const double t = std::fabs(u) * kPi / 180;
        Mark mark;
        const double named = std::round(std::fabs(u) / 30);
        if (std::fabs(std::fabs(u) - 30 * named) < kSameBendLineDeg) {
            const std::size_t i = dev.lowerIndex[static_cast<std::size_t>(named)];
            mark = {MarkKind::BendLine, {}, dev.strip.lower[i], dev.strip.upper[i]};
        } else {
            mark = BendLineAt(piece, dev.strip, t);
        }
        if (u < 0) mark = {mark.kind, {}, Mirror(mark.from), Mirror(mark.to)};
        mark.label = BendLineLabel(static_cast<int>(j + 1));
        marks.push_back(mark);
    }
    plate.marks = std::move(marks);

    // A neighbouring pair never straddles point 0, which always carries a bend line; the left
    // half's tangent planes are the mirror images of the right half's, at the same angles.
    std::vector<BendAngle> table;
    for (std::size_t j = 1; j < angles.size(); ++j) {
        const double a = std::fabs(angles[j - 1]) * kPi / 180;
        const double b = std::fabs(angles[j]) * kPi / 180;
        table.push_back({static_cast<int>(j), static_cast<int>(j + 1),
                         BendAnglesDeg(piece, {std::min(a, b), std::max(a, b)}).front()});
    }
    return table;
}

std::vector<SurfaceLine> SurfaceLinesOf(const CalcState& st, const CutDevelopment& dev, double bendStepDeg,
                                        double bendAngleDeg) {
    std::vector<SurfaceLine> lines;
    if (!dev.developable) {
        const auto lowerNames = LowerDivisionNames();
        const auto upperNames = UpperDivisionNames();
        for (std::size_t k = 0; k <= 12; ++k) {
            if (k == 6 || k == 12) continue;
            const double a = (k <= 6 ? 30.0 * static_cast<double>(k) : -30.0 * static_cast<double>(k - 6)) * kPi / 180;
            const PieceCircles piece(st);
            lines.push_back({MarkKind::Generator, std::string(lowerNames[k]) + "-" + upperNames[k], a, a,
                             piece.Lower(a), piece.Upper(a)});
        }
        return lines;
    }
    const PieceCircles piece(st);
    const std::vector<double> angles = BendLineAnglesDeg(piece, bendStepDeg, bendAngleDeg);
    for (std::size_t j = 0; j < angles.size(); ++j) {
        const double t = std::fabs(angles[j]) * kPi / 180;
        const double s = UpperAngleOfRuling(piece, t);
        const double sign = angles[j] < 0 ? -1.0 : 1.0;
        lines.push_back({MarkKind::BendLine, BendLineLabel(static_cast<int>(j + 1)), sign * t, sign * s,
                         piece.Lower(sign * t), piece.Upper(sign * s)});
    }
    return lines;
}

std::vector<SurfacePoint> NamedSurfacePoints() {
    std::vector<SurfacePoint> points;
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (int upper = 0; upper <= 1; ++upper)
        for (std::size_t k = 0; k <= 12; ++k) {
            const double a = (k <= 6 ? 30.0 * static_cast<double>(k) : -30.0 * static_cast<double>(k - 6)) * kPi / 180;
            points.push_back({std::string(upper ? upperNames[k] : lowerNames[k]), upper == 1, a});
        }
    return points;
}

namespace {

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

    // The mirrored half lies exactly as far off, so points 0..6 and A..A6 decide.
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    const DivisionPoints division = DivisionPointsOf(st);
    for (std::size_t k = 0; k <= 6; ++k) {
        const double lowerShift = Distance(division.lower[k], dev.lowerDivision[k]);
        const double upperShift = Distance(division.upper[k], dev.upperDivision[k]);
        if (lowerShift > report.largestShift || report.shiftPoint.empty()) {
            report.largestShift = lowerShift;
            report.shiftPoint = lowerNames[k];
        }
        if (upperShift > report.largestShift) {
            report.largestShift = upperShift;
            report.shiftPoint = upperNames[k];
        }
    }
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

PlaneSize CutSize(const std::vector<Plate>& plates) {
    PlaneBox box = plates.front().bounds;
    for (const Plate& plate : plates) box = Union(box, plate.bounds);
    return {box.Width(), box.Height()};
}

PlaneSize BlankSize(PlaneSize cut) {
    const auto up = [](double v) { return std::ceil(v / kBlankRoundingMm) * kBlankRoundingMm; };
    return {up(cut.width), up(cut.height)};
}

bool IsDefault(const FabricationSettings& s) {
    const FabricationSettings d;
    // The gap only matters with a sheet.
    return s.allowanceLower == d.allowanceLower && s.allowanceUpper == d.allowanceUpper &&
           s.allowanceJointStart == d.allowanceJointStart && s.allowanceJointEnd == d.allowanceJointEnd &&
           s.kerf == d.kerf && s.seamAngleDegrees == d.seamAngleDegrees && !s.joints &&
           s.jointAnglesDegrees.empty() && !s.strakes && !s.sheet;
}

LineDeveloper PlateDeveloper(const CalcState& st, bool* developable) {
    const PieceCircles piece(st);
    const bool smooth = DevelopableBand(piece) == BandReach::Smooth;
    if (developable) *developable = smooth;
    return smooth ? DevelopableDeveloper(piece) : EqualAngleDeveloper(piece);
}

FoldOver CutFoldOverOf(const Pattern& pattern) {
    for (const Plate& plate : pattern.plates) {
        if (plate.outline.size() < 3 || !(plate.bounds.Width() > 0)) return FoldOver::NonPositiveWidth;
        // The outline runs counterclockwise: a sound plate encloses a positive area.
        double twiceArea = 0;
        for (std::size_t i = 0; i < plate.outline.size(); ++i) {
            const PlanePoint p = plate.outline[i];
            const PlanePoint q = plate.outline[(i + 1) % plate.outline.size()];
            twiceArea += p.x * q.y - q.x * p.y;
        }
        if (!(twiceArea > 0)) return FoldOver::NonPositiveArea;
        const geo::Polygon polygon = geo::ToPolygon(plate.outline);
        // Boost's validity of a polygon: closed, no self-intersection or self-tangency, no spike.
        if (!geo::bg::is_valid(polygon)) return FoldOver::SelfIntersecting;
    }
    return FoldOver::None;
}

Pattern MakePattern(const CalcState& st, const FabricationSettings& settings, const PatternOptions& options) {
    Pattern pattern;
    pattern.state = st;
    pattern.settings = settings;
    const CutDevelopment dev = DevelopPattern(st);
    pattern.N = dev.N;
    pattern.equalAngleFallback = !dev.developable;
    pattern.plates.push_back(PlateOf(dev));
    const CutDevelopment refined = dev.developable ? CutDevelopmentOf(ComputeRefined(st)) : dev;
    pattern.developable = MakeDevelopableReport(st, dev, refined);
    if (dev.developable)
        pattern.developable.bendAngles = BendLinesOf(st, dev, options.bendStepDeg, pattern.plates.front(), options.bendAngleDeg);
    pattern.accuracy = MakeAccuracyReport(st, dev);
    if (!IsDefault(settings)) {
        // As many lines as the development that is cut, which met the stopping rule with them,
        // and of the same kind: PlateDeveloper decides by the same band test as DevelopPattern.
        const Fabrication fabrication = MakeFabrication(st, PlateDeveloper(st), dev.N / 2, settings);
        pattern.plates = LaidOutPlates(fabrication, SurfaceLinesOf(st, dev, options.bendStepDeg, options.bendAngleDeg),
                                       NamedSurfacePoints());
        pattern.divided = true;
        pattern.division = fabrication.division;
        pattern.allFit = fabrication.allFit;
        pattern.blankUse = fabrication.blankUse;
        pattern.steelUse = fabrication.steelUse;
        pattern.smallestFitting = fabrication.smallestFitting;
    }
    const SizeResult size = StepTypeAndSize(st);
    pattern.divisionSize = {size.B1, size.B2};
    pattern.cutSize = CutSize(pattern.plates);
    pattern.blankSize = BlankSize(pattern.cutSize);
    return pattern;
}

}  // namespace zem
