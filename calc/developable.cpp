#include "calc/developable.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zem {

namespace {


// Two breakpoint rulings closer than this (radians of the lower circle) are taken as one, the
// one from the lower division point. Merging moves the upper named point along its edge by at
// most this angle times rv (3e-4 mm on a 3 m circle); keeping them apart would lay a triangle
// whose base is that short, and its apex would carry round-off magnified by 1 / base.
constexpr double kSameRulingRad = 1e-7;

// The centre height of the upper circle: D = H + rv sin Alfa.
double CentreHeight(const PieceCircles& p) { return p.h + p.rv * p.sinA; }

// Both circles' tangent lines at P(t) and Q(s) are coplanar exactly when
//   F(t, s) = D (cos A cos t sin s - sin t cos s) + sin A (rn sin s + E cos t sin s - rv sin t) = 0.
// The construction behind it meets the tangent at P(t) with the line where the two planes cross,
// x = xL = -E - cos A D / sin A, at y = W = (rn - xL cos t) / sin t, and asks for the tangent
// point from there to the upper circle: U cos s + W sin s = rv with U = -D / sin A. Written that
// way it divides by sin A and by sin t, so the meeting point runs off to infinity for parallel
// planes and at both ends of the band, and loses all its digits near them. F is that condition
// multiplied by sin A sin t: its coefficients are bounded sums of products of the sizes, no
// quotient appears, and for Alfa = 0 it reads D sin(s - t) = 0, i.e. s = t, with no special case.
// Solved below as one sine or cosine with a phase, each coefficient carries a few units in the
// last place of the piece's largest size; the angle is then good to about 1e-15 rad, far below
// anything the development can show (1e-12 mm on a 3 m circle).

// P sin s - Q cos s = R: the upper angle of the ruling from t.
double SolveUpper(const PieceCircles& p, double t) {
    const double d = CentreHeight(p);
    const double pc = p.rn * p.sinA + (p.e * p.sinA + d * p.cosA) * std::cos(t);
    const double qc = d * std::sin(t);
    const double rc = p.rv * p.sinA * std::sin(t);
    // M sin(s - phi) = R with M cos phi = P, M sin phi = Q. The branch s = phi + asin(R / M) is
    // the one that is s = t for parallel planes; it stays the outer band (both circles on one
    // side of every tangent plane) as long as the band is smooth, where M > |R| throughout.
    const double m = std::hypot(pc, qc);
    return std::atan2(qc, pc) + std::asin(rc / m);
}

// a cos t + b sin t = c: the lower angle of the ruling to s; the same condition solved for t.
double SolveLower(const PieceCircles& p, double s) {
    const double d = CentreHeight(p);
    const double a = (p.e * p.sinA + d * p.cosA) * std::sin(s);
    const double b = -(d * std::cos(s) + p.rv * p.sinA);
    const double c = -p.rn * p.sinA * std::sin(s);
    // M sin(t + chi) = c with M cos chi = b, M sin chi = a; the branch that gives t = s for
    // parallel planes is t + chi = pi - asin(c / M).
    const double m = std::hypot(a, b);
    return kPi - std::atan2(a, b) - std::asin(c / m);
}

struct Breakpoint {
    double t = 0;
    double s = 0;
    int lowerK = -1;  // lower division k whose ruling this is
    int upperK = -1;  // upper division k where this ruling ends
};

struct Rulings {
    std::vector<SpaceLine> lines;
    std::array<std::size_t, 7> lowerIndex{};
    std::array<std::size_t, 7> upperIndex{};
};

SpaceLine Line(const PieceCircles& p, double t, double s) { return {p.Lower(t), p.Upper(s), t, s}; }

Rulings MakeRulings(const PieceCircles& piece, int n) {
    if (n < 2) throw std::invalid_argument("the development needs at least 2 divisions per circle");
    if (DevelopableBand(piece) != BandReach::Smooth)
        throw std::invalid_argument("no smooth developable band joins the two circles");
    const double step = 2 * kPi / n;

    std::vector<Breakpoint> points;
    for (int k = 0; k <= 6; ++k) {
        const double angle = k == 6 ? kPi : k * kPi / 6;
        points.push_back({angle, UpperAngleOfRuling(piece, angle), k, -1});
        points.push_back({LowerAngleOfRuling(piece, angle), angle, -1, k});
    }
    std::sort(points.begin(), points.end(),
              [](const Breakpoint& a, const Breakpoint& b) { return a.t < b.t; });
    std::vector<Breakpoint> merged;
    for (const Breakpoint& b : points) {
        if (!merged.empty() && b.t - merged.back().t < kSameRulingRad) {
            Breakpoint& kept = merged.back();
            if (b.lowerK >= 0) {  // the lower division's ruling is the one kept exactly
                kept.t = b.t;
                kept.s = b.s;
                kept.lowerK = b.lowerK;
            }
            if (b.upperK >= 0) kept.upperK = b.upperK;
        } else {
            merged.push_back(b);
        }
    }

    Rulings r;
    auto name = [&r](const Breakpoint& b) {
        const std::size_t index = r.lines.size() - 1;
        if (b.lowerK >= 0) r.lowerIndex[static_cast<std::size_t>(b.lowerK)] = index;
        if (b.upperK >= 0) r.upperIndex[static_cast<std::size_t>(b.upperK)] = index;
    };
    r.lines.push_back(Line(piece, merged[0].t, merged[0].s));
    name(merged[0]);
    for (std::size_t i = 1; i < merged.size(); ++i) {
        const Breakpoint& a = merged[i - 1];
        const Breakpoint& b = merged[i];
        // Equal steps of t; more of them until no step of s is longer than the limit either.
        // s(t) is smooth, so the count found is at most a few above the first guess.
        int m = std::max(1, static_cast<int>(std::ceil(std::max(b.t - a.t, b.s - a.s) / step)));
        std::vector<double> inner;
        for (;;) {
            inner.clear();
            double previous = a.s;
            double longest = 0;
            for (int j = 1; j < m; ++j) {
                const double s = UpperAngleOfRuling(piece, a.t + (b.t - a.t) * j / m);
                longest = std::max(longest, std::fabs(s - previous));
                inner.push_back(s);
                previous = s;
            }
            longest = std::max(longest, std::fabs(b.s - previous));
            if (longest <= step) break;
            m = std::max(m + 1, static_cast<int>(std::ceil(m * longest / step)));
        }
        for (int j = 1; j < m; ++j)
            r.lines.push_back(Line(piece, a.t + (b.t - a.t) * j / m, inner[static_cast<std::size_t>(j - 1)]));
        r.lines.push_back(Line(piece, b.t, b.s));
        name(b);
    }
    return r;
}

struct Vec {
    double x, y, z;
};
Vec Minus(const SpacePoint& a, const SpacePoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

double RadToDeg(double a) { return a * 180 / kPi; }

}  // namespace

BandReach DevelopableBand(const PieceCircles& p) {
    const double d = CentreHeight(p);
    // The base plane meets the upper circle's plane at the distance |D / sin A| from its centre:
    // inside the upper disc (or the upper circle below the base) when D <= rv |sin A|.
    if (d <= p.rv * std::fabs(p.sinA)) return BandReach::PlaneCutsUpperDisc;
    // P of SolveUpper at both ends of the band: sin A (rn - xL) at t = 0 and sin A (rn + xL) at
    // t = pi. The band starts at s = 0 and reaches the seam at s = pi only with the first
    // positive and the second negative, i.e. with the crossing line outside the lower disc on
    // the side the upper circle leans to. For a positive angle the second is the condition
    // H > tan Alfa (rn - E - rv cos Alfa), written without dividing by cos Alfa.
    const double atStart = (p.rn + p.e) * p.sinA + d * p.cosA;
    const double atSeam = (p.rn - p.e) * p.sinA - d * p.cosA;
    if (!(atStart > 0 && atSeam < 0)) return BandReach::PlaneCutsLowerDisc;
    return BandReach::Smooth;
}

double UpperAngleOfRuling(const PieceCircles& piece, double lowerAngle) {
    if (lowerAngle == 0 || lowerAngle == kPi) return lowerAngle;
    return SolveUpper(piece, lowerAngle);
}

double LowerAngleOfRuling(const PieceCircles& piece, double upperAngle) {
    if (upperAngle == 0 || upperAngle == kPi) return upperAngle;
    return SolveLower(piece, upperAngle);
}

SpaceLine RulingFromLower(const PieceCircles& piece, double lowerAngle) {
    return Line(piece, lowerAngle, UpperAngleOfRuling(piece, lowerAngle));
}

std::vector<SpaceLine> DevelopableRulings(const PieceCircles& piece, int n) {
    return MakeRulings(piece, n).lines;
}

FlatStrip DevelopableStrip(const PieceCircles& piece, int n) { return LayFlat(DevelopableRulings(piece, n)); }

DevelopableDevelopment DevelopDevelopable(const CalcState& st, int n) {
    Rulings r = MakeRulings(PieceCircles(st), n);
    DevelopableDevelopment dev;
    dev.N = n;
    dev.lowerIndex = r.lowerIndex;
    dev.upperIndex = r.upperIndex;
    dev.strip = LayFlat(std::move(r.lines));
    for (std::size_t k = 0; k <= 6; ++k) {
        const std::size_t i = dev.lowerIndex[k];
        dev.lowerDivision[k] = dev.strip.lower[i];
        dev.upperDivision[k] = dev.strip.upper[dev.upperIndex[k]];
        dev.bendLines[k] = {dev.strip.lower[i], dev.strip.upper[i]};
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        dev.lowerDivision[6 + k] = Mirror(dev.lowerDivision[k]);
        dev.upperDivision[6 + k] = Mirror(dev.upperDivision[k]);
        dev.bendLines[6 + k] = {Mirror(dev.bendLines[k].from), Mirror(dev.bendLines[k].to)};
    }
    return dev;
}

double LargestMarkedLineDeviationDeg(const DevelopableDevelopment& dev) {
    double largest = 0;
    for (std::size_t k = 0; k <= 6; ++k) {
        const PlanePoint from = dev.lowerDivision[k];
        const PlanePoint marked{dev.upperDivision[k].x - from.x, dev.upperDivision[k].y - from.y};
        const PlanePoint bend{dev.bendLines[k].to.x - from.x, dev.bendLines[k].to.y - from.y};
        // atan2 of cross and dot keeps small angles accurate, where acos of the dot would not.
        const double angle = std::atan2(std::fabs(marked.x * bend.y - marked.y * bend.x),
                                        marked.x * bend.x + marked.y * bend.y);
        largest = std::max(largest, RadToDeg(angle));
    }
    return largest;
}

std::vector<double> BendAnglesDeg(const PieceCircles& piece, const std::vector<double>& lowerAngles) {
    // The tangent plane is the same all along a ruling of a developable surface: the one
    // spanned by the lower circle's tangent and the ruling.
    std::vector<Vec> normals;
    for (double t : lowerAngles) {
        const SpaceLine line = RulingFromLower(piece, t);
        const Vec tangent{-std::sin(t), std::cos(t), 0};
        normals.push_back(Cross(tangent, Minus(line.upper, line.lower)));
    }
    std::vector<double> angles;
    for (std::size_t i = 1; i < normals.size(); ++i)
        angles.push_back(RadToDeg(
            std::atan2(Norm(Cross(normals[i - 1], normals[i])), Dot(normals[i - 1], normals[i]))));
    return angles;
}

}  // namespace zem
