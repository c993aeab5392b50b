#include "calc/foldover.h"

#include <algorithm>

#include "calc/calculation.h"
#include "calc/plane.h"

namespace zem {

namespace {

double Cross(PlanePoint o, PlanePoint a, PlanePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

int Sign(double v) { return (v > 0) - (v < 0); }

bool Within(PlanePoint a, PlanePoint b, PlanePoint p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether the closed segments ab and cd share a point, touching included: an outline that
// touches itself cannot be cut either. The signs are those of the plain cross products; a
// point within a few units in the last place of the line counts as on it only when rounding
// makes its product exactly zero, which is what a cutter's own tolerance would decide anyway.
bool SegmentsMeet(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d) {
    const int d1 = Sign(Cross(c, d, a));
    const int d2 = Sign(Cross(c, d, b));
    const int d3 = Sign(Cross(a, b, c));
    const int d4 = Sign(Cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && Within(c, d, a)) || (d2 == 0 && Within(c, d, b)) ||
           (d3 == 0 && Within(a, b, c)) || (d4 == 0 && Within(a, b, d));
}

}  // namespace

FoldOver FoldOverOf(const CalcState& st) {
    const SizeResult size = StepTypeAndSize(st);
    if (!(size.B1 > 0)) return FoldOver::NonPositiveWidth;

    const DivisionPoints points = DivisionPointsOf(st);
    // Half edges from the symmetry line to the seam: 0..6 and A..A6.
    const Polyline lowerHalf(points.lower.begin(), points.lower.begin() + 7);
    const Polyline upperHalf(points.upper.begin(), points.upper.begin() + 7);
    const Polyline outline = WholeOutline(lowerHalf, upperHalf);

    // The outline runs along the lower edge left to right, then back along the upper edge:
    // counterclockwise, so a sound pattern encloses a positive area (shoelace formula).
    const double twiceArea = TwiceSignedArea(outline);
    const std::size_t n = outline.size();
    if (!(size.B2 > 0) || !(twiceArea > 0)) return FoldOver::NonPositiveArea;

    // 26 edges: every pair that are not neighbours, a few hundred tests.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // the left seam line and the first edge share the left seam end
            if (SegmentsMeet(outline[i], outline[(i + 1) % n], outline[j], outline[(j + 1) % n]))
                return FoldOver::SelfIntersecting;
        }
    return FoldOver::None;
}

}  // namespace zem
