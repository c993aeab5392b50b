#include "calc/refined.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/circle.h"
#include "calc/fp_error.h"

namespace zem {

namespace {

struct SpacePoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The two neutral circles of the piece as the calculation models them, sampled at any angle.
struct Piece {
    double rn = 0;     // lower neutral radius
    double rv = 0;     // upper neutral radius
    double cosA = 0;   // of the upper section's inclination
    double sinA = 0;
    double h = 0;      // height of A6
    double e = 0;      // plan offset of the upper centre towards the seam

    explicit Piece(const CalcState& st)
        : rn(st.DnNeutral / 2), rv(st.DvNeutral / 2), cosA(std::cos(st.Alfa)),
          sinA(std::sin(st.Alfa)), h(st.H), e(st.E) {}

    SpacePoint Lower(double c, double s) const { return {rn * c, rn * s, 0}; }
    SpacePoint Upper(double c, double s) const {
        return {-e + rv * cosA * c, rv * s, h + rv * sinA * (1 + c)};
    }
};

double Distance(const SpacePoint& p, const SpacePoint& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    const double dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Distance(const PlanePoint& p, const PlanePoint& q) { return std::hypot(p.x - q.x, p.y - q.y); }

}  // namespace

// Worked along the line of centres rather than through the radical line x = K + M*y: that form
// divides by X2 - X1, which is nearly zero whenever the two centres stand almost on one vertical
// line; with hundreds of thin triangles per edge this happens all the time. The circles must
// really meet here: no touching tolerance, since no guard has shifted a centre.
PlanePoint RefinedCircleIntersection(double r1, PlanePoint c1, double r2, PlanePoint c2) {
    const CirclePoints candidates = LineOfCentresPoints(r1, c1.x, c1.y, r2, c2.x, c2.y, 0);
    PlanePoint out;
    SelectCandidate(candidates, c1.y, out.x, out.y);
    return out;
}

namespace {

// The largest distance between the division points of two developments.
double LargestMove(const RefinedDevelopment& a, const RefinedDevelopment& b) {
    double largest = 0;
    for (std::size_t k = 0; k < 13; ++k) {
        largest = std::max(largest, Distance(a.lowerDivision[k], b.lowerDivision[k]));
        largest = std::max(largest, Distance(a.upperDivision[k], b.upperDivision[k]));
    }
    return largest;
}

}  // namespace

RefinedDevelopment DevelopRefined(const CalcState& st, int n) {
    if (n < kRefinedMinDivisions || n % 12 != 0)
        throw std::invalid_argument("the number of divisions must be a positive multiple of 12");
    const Piece piece(st);
    const auto half = static_cast<std::size_t>(n / 2);

    // Exact chords of the 360/N degree arc.
    const double sinHalfStep = std::sin(std::numbers::pi / n);
    const double chordN = Stored(st.DnNeutral * sinHalfStep);
    const double chordV = Stored(st.DvNeutral * sinHalfStep);

    std::vector<SpacePoint> lower3(half + 1);
    std::vector<SpacePoint> upper3(half + 1);
    for (std::size_t i = 0; i <= half; ++i) {
        const double theta = 2 * std::numbers::pi * static_cast<double>(i) / n;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        lower3[i] = piece.Lower(c, s);
        upper3[i] = piece.Upper(c, s);
    }

    RefinedDevelopment dev;
    dev.N = n;
    dev.lower.resize(half + 1);
    dev.upper.resize(half + 1);
    dev.lower[0] = {0, 0};
    dev.upper[0] = {0, Stored(Distance(lower3[0], upper3[0]))};
    // The same alternating triangulation as the 12-division pattern: lower point i from the last
    // upper point and the previous lower point, then upper point i from the last upper point and
    // the lower point just placed.
    for (std::size_t i = 1; i <= half; ++i) {
        dev.lower[i] = RefinedCircleIntersection(Distance(lower3[i], upper3[i - 1]), dev.upper[i - 1],
                                        chordN, dev.lower[i - 1]);
        dev.upper[i] = RefinedCircleIntersection(chordV, dev.upper[i - 1],
                                        Distance(lower3[i], upper3[i]), dev.lower[i]);
    }

    const std::size_t perDivision = static_cast<std::size_t>(n / 12);
    for (std::size_t k = 0; k <= 6; ++k) {
        dev.lowerDivision[k] = dev.lower[k * perDivision];
        dev.upperDivision[k] = dev.upper[k * perDivision];
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        dev.lowerDivision[6 + k] = {-dev.lowerDivision[k].x, dev.lowerDivision[k].y};
        dev.upperDivision[6 + k] = {-dev.upperDivision[k].x, dev.upperDivision[k].y};
    }
    return dev;
}

RefinedDevelopment ComputeRefined(const CalcState& st) {
    // Every multiple of 12 is tried in turn: the move falls roughly as 1/N^2, so the first N
    // that meets the goal is found after a few dozen developments of a few hundred points.
    for (int n = kRefinedMinDivisions;; n += 12) {
        RefinedDevelopment dev = DevelopRefined(st, n);
        dev.lastMove = LargestMove(dev, DevelopRefined(st, 2 * n));
        dev.goalMet = dev.lastMove <= kRefinedGoalMm;
        if (dev.goalMet || n >= kRefinedMaxDivisions) return dev;
    }
}

std::vector<PlanePoint> WholeEdge(const std::vector<PlanePoint>& half) {
    std::vector<PlanePoint> whole;
    if (half.empty()) return whole;
    whole.reserve(2 * half.size() - 1);
    for (std::size_t i = half.size() - 1; i >= 1; --i) whole.push_back({-half[i].x, half[i].y});
    whole.insert(whole.end(), half.begin(), half.end());
    return whole;
}

std::vector<PlanePoint> WholeOutline(const std::vector<PlanePoint>& lowerHalf,
                                     const std::vector<PlanePoint>& upperHalf) {
    std::vector<PlanePoint> outline = WholeEdge(lowerHalf);
    const std::vector<PlanePoint> upper = WholeEdge(upperHalf);
    outline.insert(outline.end(), upper.rbegin(), upper.rend());
    return outline;
}

PlaneBox BoundingBox(const std::vector<PlanePoint>& points) {
    PlaneBox box{points.front().x, points.front().x, points.front().y, points.front().y};
    for (const PlanePoint& p : points) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    return box;
}

std::array<const char*, 13> LowerDivisionNames() {
    return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
}

std::array<const char*, 13> UpperDivisionNames() {
    return {"A", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12"};
}

}  // namespace zem
