#include "pattern/bend_lines.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/developable.h"

namespace zem {

namespace {


// Two bend lines closer than this (degrees of the lower circle) are one: a step of 7.5 degrees
// lands on 30 by arithmetic that may be a unit in the last place off.
constexpr double kSameBendLineDeg = 1e-6;

PlanePoint Lerp(PlanePoint a, PlanePoint b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }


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
        // 6-A6 too: the window's seam is a cut edge of the one-piece pattern, but a plate that
        // spans it (a seam elsewhere, a strake turned against the one below) is bent there.
        for (std::size_t k = 0; k < 12; ++k) {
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
    // The line through 6 and A6, last: the one-piece pattern has none there (its ends are cut
    // edges), but a plate that spans the window's seam (a seam elsewhere, a strake turned
    // against the one below) is bent along it like along any named line. On a joint it falls
    // on the plates' edges and is dropped as every line along a joint is.
    lines.push_back({MarkKind::BendLine, BendLineLabel(static_cast<int>(angles.size() + 1)), kPi,
                     UpperAngleOfRuling(piece, kPi), piece.Lower(kPi), piece.Upper(UpperAngleOfRuling(piece, kPi))});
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

}  // namespace zem
