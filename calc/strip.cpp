#include "calc/strip.h"

#include <cmath>

#include "calc/circle.h"
#include "calc/fp_error.h"

namespace zem {

double Distance(const SpacePoint& p, const SpacePoint& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    const double dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

PieceCircles::PieceCircles(const CalcState& st)
    : rn(st.DnNeutral / 2), rv(st.DvNeutral / 2), cosA(std::cos(st.Alfa)), sinA(std::sin(st.Alfa)),
      h(st.H), e(st.E) {}

SpacePoint PieceCircles::Lower(double angle) const {
    return {rn * std::cos(angle), rn * std::sin(angle), 0};
}

SpacePoint PieceCircles::Upper(double angle) const {
    const double c = std::cos(angle);
    return {-e + rv * cosA * c, rv * std::sin(angle), h + rv * sinA * (1 + c)};
}

std::vector<SpaceLine> EqualAngleLines(const PieceCircles& piece, double from, double to, int count) {
    std::vector<SpaceLine> lines;
    lines.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const double angle = from + (to - from) * i / count;
        lines.push_back({piece.Lower(angle), piece.Upper(angle), angle, angle});
    }
    return lines;
}

namespace {

double Cross(PlanePoint origin, PlanePoint a, PlanePoint b) {
    return (a.x - origin.x) * (b.y - origin.y) - (a.y - origin.y) * (b.x - origin.x);
}

// The meeting point of the circle (r1 about c1) and the circle (r2 about c2) on the left of the
// directed line from c1 to `toward`. Taking the side from the triangle
// being built, rather than from the candidates' heights, keeps the choice right however far the
// band has turned (a type-2 pattern wraps past the vertical). The circles must really meet: no
// touching tolerance, since no guard has shifted a centre.
PlanePoint MeetOnLeft(double r1, PlanePoint c1, double r2, PlanePoint c2, PlanePoint toward) {
    const CirclePoints p = LineOfCentresPoints(r1, c1.x, c1.y, r2, c2.x, c2.y, 0);
    const PlanePoint u{p.xU, p.yU};
    const PlanePoint l{p.xL, p.yL};
    return Cross(c1, toward, u) >= Cross(c1, toward, l) ? u : l;
}

}  // namespace

FlatStrip LayFlat(std::vector<SpaceLine> lines) {
    FlatStrip strip;
    strip.lower.resize(lines.size());
    strip.upper.resize(lines.size());
    if (lines.empty()) return strip;
    strip.lower[0] = {0, 0};
    strip.upper[0] = {0, Stored(Distance(lines[0].lower, lines[0].upper))};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const SpaceLine& a = lines[i - 1];
        const SpaceLine& b = lines[i];
        // Both new points lie to the left of the line from the previous upper point to the
        // lower point of the triangle: the band advances to the right, turning counterclockwise.
        strip.lower[i] = MeetOnLeft(Distance(b.lower, a.upper), strip.upper[i - 1],
                                    Distance(b.lower, a.lower), strip.lower[i - 1], strip.lower[i - 1]);
        strip.upper[i] = MeetOnLeft(Distance(b.upper, a.upper), strip.upper[i - 1],
                                    Distance(b.upper, b.lower), strip.lower[i], strip.lower[i]);
    }
    strip.lines = std::move(lines);
    return strip;
}

}  // namespace zem
