#include "pattern/joints.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/developable.h"
#include "pattern/problem.h"

namespace zem {

namespace {

// A joint angle is "at" a line of the strip when they agree to this (radians). Lines are put
// at the joints by construction, so they agree to a few ulps of 2 pi; 1e-9 rad is 1e-6 mm on
// a 2 m circle, and far below any spacing of lines.
constexpr double kSameAngle = 1e-9;

SpaceLine MirrorLine(SpaceLine line) {
    line.lower.y = -line.lower.y;
    line.upper.y = -line.upper.y;
    line.lowerAngle = -line.lowerAngle;
    line.upperAngle = -line.upperAngle;
    return line;
}

// Lines from breaks.front() to breaks.back() with a line at every break; each stretch gets a
// share of `count` steps in proportion to its angle, at least one.
std::vector<SpaceLine> LinesThrough(const LineDeveloper& develop, const std::vector<double>& breaks, int count) {
    const double whole = breaks.back() - breaks.front();
    std::vector<SpaceLine> lines;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const int steps = std::max(1, static_cast<int>(std::lround(count * (breaks[k + 1] - breaks[k]) / whole)));
        std::vector<SpaceLine> part = develop(breaks[k], breaks[k + 1], steps);
        // The first line of a stretch is the last of the one before.
        lines.insert(lines.end(), part.begin() + (k == 0 ? 0 : 1), part.end());
    }
    return lines;
}

}  // namespace

double AngleAfter(double angle, double from) {
    double d = std::fmod(angle - from, 2 * kPi);
    if (d < 0) d += 2 * kPi;
    return d;
}

LineDeveloper EqualAngleDeveloper(const PieceCircles& piece) {
    return [piece](double from, double to, int count) { return EqualAngleLines(piece, from, to, count); };
}

LineDeveloper DevelopableDeveloper(const PieceCircles& piece) {
    return [piece](double from, double to, int count) {
        std::vector<SpaceLine> lines;
        for (int k = 0; k <= count; ++k) {
            // The last angle exactly `to`: the joints are found by their angles.
            const double t = k == count ? to : from + (to - from) * k / count;
            // The ruling of an angle on the mirrored half (-pi, 0) is the mirror image of the
            // one from -t; whole turns are carried over so the upper angle runs on with t.
            const double turns = std::round(t / (2 * kPi));
            double r = t - 2 * kPi * turns;
            // Within rounding of the seam (pi): the seam's own ruling, exact by construction.
            if (std::abs(std::abs(r) - kPi) < kSameAngle) r = r < 0 ? -kPi : kPi;
            if (std::abs(r) < kSameAngle) r = 0;
            const double s = r < 0 ? -UpperAngleOfRuling(piece, -r) : UpperAngleOfRuling(piece, r);
            const double upper = s + 2 * kPi * turns;
            lines.push_back({piece.Lower(t), piece.Upper(upper), t, upper});
        }
        return lines;
    };
}

FlatStrip WholeStrip(const FlatStrip& half) {
    FlatStrip whole;
    whole.lower = WholeEdge(half.lower);
    whole.upper = WholeEdge(half.upper);
    if (half.lines.empty()) return whole;
    for (std::size_t i = half.lines.size() - 1; i >= 1; --i) whole.lines.push_back(MirrorLine(half.lines[i]));
    whole.lines.insert(whole.lines.end(), half.lines.begin(), half.lines.end());
    return whole;
}

JointedStrip DevelopWithJoints(const LineDeveloper& develop, int halfCount, double seamAngle,
                               std::vector<double> jointAngles) {
    // Each joint as the angle by which it follows the seam, in (0, 2 pi).
    std::vector<double> after;
    for (const double angle : jointAngles) after.push_back(AngleAfter(angle, seamAngle));
    std::sort(after.begin(), after.end());
    std::vector<double> mirrored;
    for (const double d : after) mirrored.push_back(2 * kPi - d);
    std::sort(mirrored.begin(), mirrored.end());
    bool symmetric = std::abs(std::remainder(seamAngle - kPi, 2 * kPi)) < kSameAngle;
    for (std::size_t i = 0; symmetric && i < after.size(); ++i)
        symmetric = std::abs(after[i] - mirrored[i]) < kSameAngle;

    JointedStrip result;
    if (symmetric) {
        // The window's layout: the half from point 0 to the seam, laid flat and mirrored. A
        // joint past the seam by more than half a turn lies on the computed half.
        std::vector<double> breaks{0};
        for (const double d : after)
            if (d > kPi + kSameAngle) breaks.push_back(d - kPi);
        breaks.push_back(kPi);
        result.strip = WholeStrip(LayFlat(LinesThrough(develop, breaks, halfCount)));
    } else {
        std::vector<double> breaks{seamAngle};
        for (const double d : after) breaks.push_back(seamAngle + d);
        breaks.push_back(seamAngle + 2 * kPi);
        result.strip = LayFlat(LinesThrough(develop, breaks, 2 * halfCount));
    }
    const std::vector<SpaceLine>& lines = result.strip.lines;
    result.jointLines.push_back(0);
    for (const double d : after) {
        std::size_t found = 0;
        for (std::size_t i = 1; i + 1 < lines.size() && found == 0; ++i)
            if (std::abs(std::remainder(lines[i].lowerAngle - (seamAngle + d), 2 * kPi)) < kSameAngle) found = i;
        if (found == 0) throw std::logic_error("no line at a joint");
        result.jointLines.push_back(found);
    }
    result.jointLines.push_back(lines.size() - 1);
    return result;
}

namespace {

// The upper circle's plane as n . p = d with n = (-sin Alfa, 0, cos Alfa); g(p) = d - n . p
// is zero on it and grows downwards. The pencil plane of share t is (1 - t) z = t g(p):
// the lower plane at t = 0, the upper at t = 1, z = t H for parallel planes. Along a line
// from p0 to p1 both sides are linear, so the crossing is found without iteration.
double UpperPlaneGap(const PieceCircles& piece, const SpacePoint& p) {
    const SpacePoint onUpper = piece.Upper(kPi);
    const double d = -piece.sinA * onUpper.x + piece.cosA * onUpper.z;
    return d + piece.sinA * p.x - piece.cosA * p.z;
}

}  // namespace

double StrakeFraction(const SpaceLine& line, const PieceCircles& piece, double share, int strakes) {
    const double t = share;
    const auto side = [&](const SpacePoint& p) { return (1 - t) * p.z - t * UpperPlaneGap(piece, p); };
    const double f0 = side(line.lower);
    const double f1 = side(line.upper);
    if (!(f0 < 0 && f1 > 0))
        throw FabricationError({ProblemKind::StrakePlanesCross, ProblemEdge::None, strakes, 0, 0});
    return -f0 / (f1 - f0);
}

std::vector<double> StrakeFractionsAt(const FlatStrip& strip, const PieceCircles& piece, double share, int strakes) {
    std::vector<double> fractions;
    fractions.reserve(strip.lines.size());
    for (const SpaceLine& line : strip.lines) fractions.push_back(StrakeFraction(line, piece, share, strakes));
    return fractions;
}

std::vector<double> StrakeFractions(const FlatStrip& strip, const PieceCircles& piece, int seam, int strakes) {
    return StrakeFractionsAt(strip, piece, static_cast<double>(seam) / strakes, strakes);
}

SpaceLine SeamLine(const PieceCircles& piece) { return {piece.Lower(kPi), piece.Upper(kPi), kPi, kPi}; }

double ShareAtHeight(const PieceCircles& piece, double mm) {
    const SpaceLine seam = SeamLine(piece);
    const double f = mm / Distance(seam.lower, seam.upper);
    const SpacePoint p{seam.lower.x + f * (seam.upper.x - seam.lower.x), seam.lower.y + f * (seam.upper.y - seam.lower.y),
                       seam.lower.z + f * (seam.upper.z - seam.lower.z)};
    // (1 - t) z = t g solved for t; z + g > 0 between the planes.
    return p.z / (p.z + UpperPlaneGap(piece, p));
}

double HeightOfShare(const PieceCircles& piece, double share) {
    const SpaceLine seam = SeamLine(piece);
    return StrakeFraction(seam, piece, share, 1) * Distance(seam.lower, seam.upper);
}

std::vector<JointedStrip> DevelopRings(const LineDeveloper& develop, int halfCount, double seamAngle,
                                       const std::vector<std::vector<double>>& ringJoints) {
    // Every joint as the angle by which it follows the seam, in [0, 2 pi); one at the seam is 0.
    std::vector<double> after;
    for (const std::vector<double>& joints : ringJoints)
        for (const double angle : joints) {
            double d = AngleAfter(angle, seamAngle);
            if (d < kSameAngle || d > 2 * kPi - kSameAngle) d = 0;
            after.push_back(d);
        }
    std::sort(after.begin(), after.end());
    std::vector<double> breaks{seamAngle};
    for (const double d : after)
        if (d > 0 && seamAngle + d > breaks.back() + kSameAngle) breaks.push_back(seamAngle + d);
    breaks.push_back(seamAngle + 2 * kPi);
    const std::vector<SpaceLine> lines = LinesThrough(develop, breaks, 2 * halfCount);
    const std::size_t round = lines.size() - 1;  // lines[round] is lines[0] a turn on
    const auto indexOf = [&](double angle) {
        double d = AngleAfter(angle, seamAngle);
        if (d < kSameAngle || d > 2 * kPi - kSameAngle) return std::size_t{0};
        for (std::size_t i = 1; i < round; ++i)
            if (std::abs(std::remainder(lines[i].lowerAngle - (seamAngle + d), 2 * kPi)) < kSameAngle) return i;
        throw std::logic_error("no line at a joint");
    };

    std::vector<JointedStrip> rings;
    for (const std::vector<double>& joints : ringJoints) {
        if (joints.empty()) throw std::logic_error("a strake without joints");
        std::vector<std::size_t> at;
        for (const double angle : joints) at.push_back(indexOf(angle));
        const std::size_t first = at.front();
        // The same lines from the first joint round to it again; the angles run on by a whole
        // turn past the seam, then all are moved by whole turns so the strip starts within
        // (-pi, pi], where the named points and bend lines are looked up.
        const double shift = -2 * kPi * std::floor((lines[first].lowerAngle + kPi) / (2 * kPi));
        std::vector<SpaceLine> chain;
        chain.reserve(lines.size());
        for (std::size_t k = 0; k <= round; ++k) {
            const std::size_t i = (first + k) % round;
            SpaceLine line = lines[k == round ? first : i];
            const double turn = (first + k >= round ? 2 * kPi : 0) + shift;
            line.lowerAngle += turn;
            line.upperAngle += turn;
            chain.push_back(line);
        }
        JointedStrip ring;
        ring.firstLine = first;
        ring.strip = LayFlat(std::move(chain));
        std::vector<std::size_t> inRing;
        for (const std::size_t i : at) inRing.push_back((i + round - first) % round);
        std::sort(inRing.begin(), inRing.end());
        ring.jointLines = inRing;
        ring.jointLines.push_back(round);
        rings.push_back(std::move(ring));
    }
    return rings;
}

}  // namespace zem
