#include "calc/rollcheck.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zem {

namespace {


struct Vec {
    double x, y, z;
};
Vec Add(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scaled(const Vec& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec Unit(const Vec& a) { return Scaled(a, 1 / std::sqrt(Dot(a, a))); }

// The fit of the flat edge's curvature (FitEdge) takes at least 2 kHalfWindow chords ...
constexpr long kHalfWindow = 10;
// ... and at least this fraction of the edge's length either side. On a very fine edge twenty
// chords span a fraction of a millimetre, and the rounding of the flat points (some 1e-10 mm),
// divided twice by that span, would grow as h^-3 into the bend lines.
constexpr double kWindowFraction = 0.01;

// A ray through a vertex of the chain can, by rounding, pass between the end of one segment and
// the start of the next; this fraction of a segment closes that gap (a few units in the last
// place would do) while accepting no hit more than 1e-9 of a segment off the edge.
constexpr double kOnSegmentSlack = 1e-9;

// The flat lower edge's tangent angle, curvature and curvature rate at each of its points, from
// a least-squares cubic in arc length through the directions of the nearest chords.
// The bend lines depend on the rate of the curvature, a third derivative of the flat points.
// Three-point differences of an unevenly spaced edge (the developable one has its division
// rulings wherever they fall, some very close together) give that rate errors of order one; a
// cubic through 2 kHalfWindow chord directions (each the tangent at its chord's middle to
// O(h^2)) averages them away, and being local it follows the curvature where it changes
// quickly, as it does near the seam of a steeply inclined piece. Past point 0 the edge goes on
// as its mirror image, which the window uses; at the seam the window is shifted back.
struct EdgeState {
    double theta = 0, curvature = 0, rate = 0;
};

std::vector<EdgeState> FitEdge(const Polyline& edge, std::vector<double>& arc) {
    const long chords = static_cast<long>(edge.size()) - 1;
    std::vector<double> mid;
    std::vector<double> direction;
    arc.assign(edge.size(), 0);
    double previous = 0;
    for (long j = 0; j < chords; ++j) {
        const PlanePoint a = edge[static_cast<std::size_t>(j)];
        const PlanePoint b = edge[static_cast<std::size_t>(j + 1)];
        const double length = Distance(a, b);
        double angle = std::atan2(b.y - a.y, b.x - a.x);
        // Unwrapped: a type-2 edge turns past the vertical.
        angle += 2 * kPi * std::round((previous - angle) / (2 * kPi));
        previous = angle;
        mid.push_back(arc[static_cast<std::size_t>(j)] + length / 2);
        direction.push_back(angle);
        arc[static_cast<std::size_t>(j + 1)] = arc[static_cast<std::size_t>(j)] + length;
    }
    // Chord j < 0 is the mirror image of chord -1 - j.
    auto chordAt = [&](long j, double& s, double& angle) {
        if (j < 0) {
            s = -mid[static_cast<std::size_t>(-1 - j)];
            angle = -direction[static_cast<std::size_t>(-1 - j)];
        } else {
            s = mid[static_cast<std::size_t>(j)];
            angle = direction[static_cast<std::size_t>(j)];
        }
    };
    std::vector<EdgeState> out(edge.size());
    for (long i = 0; i <= chords; ++i) {
        const double centre = arc[static_cast<std::size_t>(i)];
        const double reach = kWindowFraction * arc.back();
        auto windowStart = [&](long h) { return std::min(i - h, chords - 2 * h); };
        auto span = [&](long h) {
            double s0 = 0, s1 = 0, angle = 0;
            chordAt(windowStart(h), s0, angle);
            chordAt(windowStart(h) + 2 * h - 1, s1, angle);
            return s1 - s0;
        };
        long half = kHalfWindow;
        while (4 * (half + 1) <= chords && span(half) < 2 * reach) ++half;
        const long first = windowStart(half);
        double scale = 0;
        for (long j = first; j < first + 2 * half; ++j) {
            double s = 0, angle = 0;
            chordAt(j, s, angle);
            scale = std::max(scale, std::fabs(s - centre));
        }
        // Normal equations of the cubic in u = (s - centre) / scale, which keeps them well
        // scaled; four unknowns, Gaussian elimination with partial pivoting.
        double m[4][5] = {};
        for (long j = first; j < first + 2 * half; ++j) {
            double s = 0, angle = 0;
            chordAt(j, s, angle);
            const double u = (s - centre) / scale;
            const double basis[4] = {1, u, u * u, u * u * u};
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) m[r][c] += basis[r] * basis[c];
                m[r][4] += basis[r] * angle;
            }
        }
        for (int col = 0; col < 4; ++col) {
            int pivot = col;
            for (int r = col + 1; r < 4; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
            for (int c = 0; c < 5; ++c) std::swap(m[col][c], m[pivot][c]);
            for (int r = col + 1; r < 4; ++r) {
                const double f = m[r][col] / m[col][col];
                for (int c = col; c < 5; ++c) m[r][c] -= f * m[col][c];
            }
        }
        double coefficient[4] = {};
        for (int r = 3; r >= 0; --r) {
            double sum = m[r][4];
            for (int c = r + 1; c < 4; ++c) sum -= m[r][c] * coefficient[c];
            coefficient[r] = sum / m[r][r];
        }
        out[static_cast<std::size_t>(i)] = {coefficient[0], coefficient[1] / scale,
                                            2 * coefficient[2] / (scale * scale)};
    }
    return out;
}

// Where the ray from p along d first meets the open chain, as a distance along the ray;
// negative when it misses. Every segment is tried: a curled upper edge can cross a ray twice,
// and only the nearest crossing is the sheet's. A ray that misses the chain itself is tried
// against its end segments extended: the rays along the first and last lines end exactly at the
// chain's ends, and those next to them may pass a rounding error beyond.
double RayToChain(PlanePoint p, PlanePoint d, const Polyline& chain) {
    const std::size_t last = chain.size() - 2;
    double nearest = -1;
    double nearestOutside = -1;
    for (std::size_t k = 0; k <= last; ++k) {
        const PlanePoint a = chain[k];
        const PlanePoint b = chain[k + 1];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double den = d.x * ey - d.y * ex;
        if (den == 0) continue;
        const double wx = a.x - p.x;
        const double wy = a.y - p.y;
        const double along = (wx * ey - wy * ex) / den;
        const double onSegment = (wx * d.y - wy * d.x) / den;
        if (along <= 0) continue;
        if (onSegment >= -kOnSegmentSlack && onSegment <= 1 + kOnSegmentSlack) {
            if (nearest < 0 || along < nearest) nearest = along;
        } else if ((k == 0 && onSegment < 0) || (k == last && onSegment > 1)) {
            if (nearestOutside < 0 || along < nearestOutside) nearestOutside = along;
        }
    }
    return nearest >= 0 ? nearest : nearestOutside;
}

}  // namespace

double DistanceToLowerCircle(const PieceCircles& piece, const SpacePoint& p) {
    return std::hypot(p.z, std::hypot(p.x, p.y) - piece.rn);
}

double DistanceToUpperCircle(const PieceCircles& piece, const SpacePoint& p) {
    // In the upper circle's frame: u along (cos A, 0, sin A), w along y, and its normal.
    const Vec d{p.x + piece.e, p.y, p.z - (piece.h + piece.rv * piece.sinA)};
    const double u = d.x * piece.cosA + d.z * piece.sinA;
    const double normal = d.z * piece.cosA - d.x * piece.sinA;
    return std::hypot(normal, std::hypot(u, d.y) - piece.rv);
}

RollCheck RollBack(const PieceCircles& piece, const FlatStrip& strip) {
    const std::size_t count = strip.lower.size();
    if (count < 1 + 2 * static_cast<std::size_t>(kHalfWindow) || strip.upper.size() != count)
        throw std::invalid_argument("the roll check needs a strip of at least 9 lines");
    const double rn = piece.rn;
    std::vector<double> arc;
    const std::vector<EdgeState> edge = FitEdge(strip.lower, arc);

    RollCheck out;
    out.lower.resize(count);
    out.upper.resize(count);
    double angle = 0;  // where the flat lower point lands on the lower circle
    PlanePoint previousDirection{};
    double previousReach = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            // Each flat chord becomes a chord of the lower circle of the same length: both its
            // ends land on the circle and the edge keeps its length.
            const double chord = Distance(strip.lower[i - 1], strip.lower[i]);
            angle += 2 * std::asin(std::min(1.0, chord / (2 * rn)));
        }
        const double theta = edge[i].theta;
        const double curvature = edge[i].curvature;
        const double rate = edge[i].rate;

        // The sheet's frame on the circle: tangent T, the in-sheet normal of the edge
        // n = cos psi z - sin psi r (leaning inwards for psi > 0), the sheet normal N = T x n.
        double sinPsi = rn * curvature;
        if (std::fabs(sinPsi) > 1) {
            out.overCurved = true;
            sinPsi = std::clamp(sinPsi, -1.0, 1.0);
        }
        const double cosPsi = std::sqrt(1 - sinPsi * sinPsi);
        const double psiRate = cosPsi > 0 ? rn * rate / cosPsi : 0;
        const Vec r{std::cos(angle), std::sin(angle), 0};
        const Vec t{-r.y, r.x, 0};
        const Vec z{0, 0, 1};
        const Vec n = Add(Scaled(z, cosPsi), Scaled(r, -sinPsi));
        const Vec normal = Cross(t, n);
        // Their rates along the edge (d/ds): T' = -r / rn, r' = T / rn, psi' from the fit.
        const Vec tRate = Scaled(r, -1 / rn);
        const Vec nRate = Add(Add(Scaled(z, -sinPsi * psiRate), Scaled(r, -cosPsi * psiRate)),
                              Scaled(t, -sinPsi / rn));
        const Vec normalRate = Add(Cross(tRate, n), Cross(t, nRate));
        // A developable surface's tangent plane does not turn along its bend line: the line is
        // the direction g in the plane with N' . g = 0, i.e. along N x N'.
        Vec g = Unit(Cross(normal, normalRate));
        if (Dot(g, n) < 0) g = Scaled(g, -1);
        const double gt = Dot(g, t);
        const double gn = Dot(g, n);
        // The same direction on the flat sheet, where the edge runs at theta and n is on its left.
        const PlanePoint d{gt * std::cos(theta) - gn * std::sin(theta),
                           gt * std::sin(theta) + gn * std::cos(theta)};
        const double reach = RayToChain(strip.lower[i], d, strip.upper);
        if (reach < 0) out.bendLinesCross = true;
        if (i > 0 && reach > 0 && previousReach > 0) {
            // Do this bend line and the previous one meet inside the sheet? Solved as
            // p0 + a d0 = p1 + b d1 by Cramer's rule.
            const PlanePoint p0 = strip.lower[i - 1];
            const PlanePoint p1 = strip.lower[i];
            const double den = d.x * previousDirection.y - d.y * previousDirection.x;
            if (den != 0) {
                const double wx = p1.x - p0.x;
                const double wy = p1.y - p0.y;
                const double a = (d.x * wy - d.y * wx) / den;
                const double b = (previousDirection.x * wy - previousDirection.y * wx) / den;
                if (a > 0 && a < previousReach && b > 0 && b < reach) out.bendLinesCross = true;
            }
        }
        previousDirection = d;
        previousReach = reach;

        out.lower[i] = piece.Lower(angle);
        const SpacePoint& p = out.lower[i];
        out.upper[i] = {p.x + reach * g.x, p.y + reach * g.y, p.z + reach * g.z};
        // A bend line that misses the flat upper edge leaves its point at the lower edge, which
        // is then reported as far off as it is.
        out.upperMiss = std::max(out.upperMiss, DistanceToUpperCircle(piece, out.upper[i]));
    }
    return out;
}

}  // namespace zem
