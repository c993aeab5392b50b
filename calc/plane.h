#pragma once
// Plane geometry shared by the pattern and every drawing of it. Coordinates are those of the
// pattern plane: x to the right, y upwards, millimetres; point 0 at the origin, A on the
// positive y axis, the computed half to the right and the other half its mirror image.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "calc/calc_state.h"

namespace zem {

// Every angle of the program is in radians of this pi.
inline constexpr double kPi = std::numbers::pi;

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// An open or closed chain of points; a closed one does not repeat its first point.
using Polyline = std::vector<PlanePoint>;

struct PlaneBox {
    double left = 0, right = 0, bottom = 0, top = 0;
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
};

inline double Distance(PlanePoint a, PlanePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
// The mirror image in the y axis: the other half of the pattern.
inline PlanePoint Mirror(PlanePoint p) { return {-p.x, p.y}; }

// The point at t of the way from a to b; the ends themselves exactly, since a + 1 * (b - a)
// may differ from b in the last bit, and outlines that share an end must share it exactly.
inline PlanePoint Along(PlanePoint a, PlanePoint b, double t) {
    if (t == 0) return a;
    if (t == 1) return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// The smallest axis-parallel box holding all the points (at least one).
PlaneBox BoundingBox(const Polyline& points);
// The smallest box holding both.
PlaneBox Union(const PlaneBox& a, const PlaneBox& b);
// Even-odd test of p against a closed outline (its first point not repeated): crossings of a
// ray to the right.
bool InsideClosed(PlanePoint p, const Polyline& closed);
// Length of the open chain.
double PolylineLength(const Polyline& points);

// Twice the signed area of the closed polygon (shoelace formula): positive when it runs
// counterclockwise.
double TwiceSignedArea(const Polyline& polygon);
// Distance from p to the nearest point of the segment ab.
double DistanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b);
// Distance from p to the nearest point of the open chain (at least one point).
double DistanceToPolyline(PlanePoint p, const Polyline& chain);

// DistanceToPolyline to one chain for many points, the same figures without visiting every
// segment: the segments are boxed in blocks, and a block whose box lies no nearer than the
// nearest segment found so far cannot hold a nearer one. Points that follow the chain (as the
// points of another edge do) find their block at the first try. The chain must outlive it.
class PolylineNearness {
public:
    explicit PolylineNearness(const Polyline& chain);
    double Distance(PlanePoint p);

private:
    const Polyline& chain_;
    std::vector<PlaneBox> boxes_;  // block k holds segments k * kBlock + 1 .. (k + 1) * kBlock
    std::size_t last_ = 0;         // the block that held the last point's nearest segment
};

// A whole edge of the pattern from the left seam end through the y axis to the right seam end:
// the mirror images of half[back] .. half[1], then half[0] .. half[back].
Polyline WholeEdge(const Polyline& half);
// The closed outline of a whole pattern from its half edges (index 0 on the y axis): the lower
// edge from the left seam end through 0 to the right one, then the upper edge back from the
// right seam end through A to the left one.
Polyline WholeOutline(const Polyline& lowerHalf, const Polyline& upperHalf);

// The names of the division points on the drawing: "0".."12" and "A", "A1".."A12".
std::array<const char*, 13> LowerDivisionNames();
std::array<const char*, 13> UpperDivisionNames();

// The 26 points of the 12-division pattern of a calculated state: 0..12 and A..A12, point
// 6+k being the mirror image of point k (so 12 is the left seam end).
struct DivisionPoints {
    std::array<PlanePoint, 13> lower{};
    std::array<PlanePoint, 13> upper{};
};
DivisionPoints DivisionPointsOf(const CalcState& st);

// A development laid out as a strip of straight lines of the surface, from the symmetry line
// to the seam: lower[i]-upper[i] is the i-th line (i = 0: points 0 and A; the last: the seam
// line 6-A6). lowerAngle[i] and upperAngle[i] are the angles, in radians from point 0 and A,
// at which that line leaves the lower and meets the upper circle; both run from 0 to pi.
struct HalfStrip {
    Polyline lower;
    Polyline upper;
    std::vector<double> lowerAngle;
    std::vector<double> upperAngle;
};

}  // namespace zem
