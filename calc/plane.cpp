/*
 * Measures chains of points in the pattern plane and builds whole edges and outlines from computed
 * halves by mirroring. Distances build up from point to segment to chain, and PolylineNearness
 * speeds up the last by skipping blocks of segments whose box is too far away, remembering a block
 * between calls. DivisionPointsOf only reads coordinates, so the line lengths and the placement
 * must already be stored in the state.
 */
#include "calc/plane.h"

#include <algorithm>

namespace zem {

PlaneBox BoundingBox(const Polyline& points) {
    // Starts from a real point, not from zeros, which would stretch the box to the origin.
    PlaneBox box{points.front().x, points.front().x, points.front().y, points.front().y};
    for (const PlanePoint& p : points) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y);
        box.top = std::max(box.top, p.y);
    }
    return box;
}

PlaneBox Union(const PlaneBox& a, const PlaneBox& b) {
    return {std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.bottom, b.bottom),
            std::max(a.top, b.top)};
}

double PolylineLength(const Polyline& points) {
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) length += Distance(points[i - 1], points[i]);
    return length;
}

double DistanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // Coinciding ends give no direction to project on, and the division below would be 0 / 0.
    if (lengthSquared == 0) return Distance(p, a);
    // The clamp keeps the foot of the perpendicular on the segment: for a = (0, 0), b = (10, 0), p
    // = (13, 4) the raw 1.3 becomes 1, and the distance is 5, measured to b.
    const double along = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return Distance(p, {a.x + along * dx, a.y + along * dy});
}

double DistanceToPolyline(PlanePoint p, const Polyline& chain) {
    if (chain.size() == 1) return Distance(p, chain.front());
    double nearest = Distance(p, chain.front());
    for (std::size_t i = 1; i < chain.size(); ++i)
        nearest = std::min(nearest, DistanceToSegment(p, chain[i - 1], chain[i]));
    return nearest;
}

namespace {
constexpr std::size_t kBlock = 16;  // segments a block; about the square root of an edge's count
}  // namespace

PolylineNearness::PolylineNearness(const Polyline& chain) : chain_(chain) {
    for (std::size_t first = 1; first < chain.size(); first += kBlock) {
        const std::size_t end = std::min(chain.size(), first + kBlock);
        // Neighbouring blocks share a point, so no segment falls between them: 40 points give
        // boxes over points 0..16, 16..32 and 32..39.
        boxes_.push_back(BoundingBox(Polyline(chain.begin() + static_cast<std::ptrdiff_t>(first - 1),
                                              chain.begin() + static_cast<std::ptrdiff_t>(end))));
    }
}

double PolylineNearness::Distance(PlanePoint p) {
    // A chain of one point has no segments and therefore no boxes.
    if (boxes_.empty()) return DistanceToPolyline(p, chain_);
    const auto scan = [&](std::size_t k, double nearest) {
        const std::size_t end = std::min(chain_.size(), (k + 1) * kBlock + 1);
        for (std::size_t i = k * kBlock + 1; i < end; ++i)
            nearest = std::min(nearest, DistanceToSegment(p, chain_[i - 1], chain_[i]));
        return nearest;
    };
    // The first point alone of DistanceToPolyline's start, then the blocks.
    double nearest = scan(last_, zem::Distance(p, chain_.front()));
    for (std::size_t k = 0; k < boxes_.size(); ++k) {
        if (k == last_) continue;
        const PlaneBox& b = boxes_[k];
        // Both gaps are zero when p lies inside the box, so such a block is skipped only once the
        // nearest distance is already zero.
        const double dx = std::max({b.left - p.x, 0.0, p.x - b.right});
        const double dy = std::max({b.bottom - p.y, 0.0, p.y - b.top});
        // Every segment of the block lies in its box, so none is nearer than the box.
        if (std::hypot(dx, dy) >= nearest) continue;
        const double inBlock = scan(k, nearest);
        if (inBlock < nearest) {
            nearest = inBlock;
            // Affects only the speed of the next call, never its result, but it makes a query
            // change the object.
            last_ = k;
        }
    }
    return nearest;
}

double TwiceSignedArea(const Polyline& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const PlanePoint p = polygon[i];
        // The remainder wraps the last point to the first, adding the closing side.
        const PlanePoint q = polygon[(i + 1) % polygon.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice;
}

Polyline WholeEdge(const Polyline& half) {
    Polyline whole;
    if (half.empty()) return whole;
    whole.reserve(2 * half.size() - 1);
    // Stops at index 1 so that the point on the axis appears once: three half points give five.
    for (std::size_t i = half.size() - 1; i >= 1; --i) whole.push_back(Mirror(half[i]));
    whole.insert(whole.end(), half.begin(), half.end());
    return whole;
}

Polyline WholeOutline(const Polyline& lowerHalf, const Polyline& upperHalf) {
    Polyline outline = WholeEdge(lowerHalf);
    const Polyline upper = WholeEdge(upperHalf);
    // Reversed, so that the upper edge continues from the right seam end where the lower one
    // stopped.
    outline.insert(outline.end(), upper.rbegin(), upper.rend());
    return outline;
}

std::array<const char*, 13> LowerDivisionNames() {
    return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
}

std::array<const char*, 13> UpperDivisionNames() {
    return {"A", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "A11", "A12"};
}

DivisionPoints DivisionPointsOf(const CalcState& st) {
    DivisionPoints d;
    d.lower[0] = {0, 0};
    d.upper[0] = {0, st.LL[1]};
    for (std::size_t k = 1; k <= 6; ++k) {
        d.lower[k] = {st.XN[k], st.YN[k]};
        d.upper[k] = {st.XV[k], st.YV[k]};
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        d.lower[6 + k] = Mirror(d.lower[k]);
        d.upper[6 + k] = Mirror(d.upper[k]);
    }
    return d;
}

bool InsideClosed(PlanePoint p, const Polyline& closed) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing side is tested first.
    for (std::size_t i = 0, j = closed.size() - 1; i < closed.size(); j = i++) {
        const PlanePoint& a = closed[i];
        const PlanePoint& b = closed[j];
        // Counting an end at p's own height as below makes a ray through a vertex count
        // consistently, and skips horizontal sides, so the divisor is never zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

}  // namespace zem
