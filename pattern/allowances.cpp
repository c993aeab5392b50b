#include "pattern/allowances.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

// Corners whose edges turn by less than this sine (about 6 degrees) count as straight where
// allowances meet; a weld gap's strip runs on past a corner by its reach over this sine.
constexpr double kMinCornerSine = 0.1;

// Clipping that fails its area check; reported as no clean contour for the plate.
struct ClippingFailed {};

// The strip of width `right` on the right of the chain and `left` on its left, square-ended.
geo::MultiPolygon Strip(const Polyline& chain, double left, double right) {
    namespace buffer = geo::bg::strategy::buffer;
    geo::Linestring line(chain.begin(), chain.end());
    geo::MultiPolygon strip;
    geo::bg::buffer(line, strip, buffer::distance_asymmetric<double>(left, right), buffer::side_straight(),
                    buffer::join_miter(), buffer::end_flat(), buffer::point_square());
    return strip;
}

// The chain with its end points moved on along its end segments (no points added: Boost's
// buffer mishandles a chain with three collinear points).
Polyline Extended(Polyline chain, double atStart, double atEnd) {
    const std::size_t last = chain.size() - 1;
    const PlanePoint first = chain[0], second = chain[1], before = chain[last - 1], end = chain[last];
    chain[0] = Along(first, second, -atStart / Distance(first, second));
    chain[last] = Along(end, before, -atEnd / Distance(before, end));
    return chain;
}

// The union or difference of a and b. A result whose area is not between what the inputs
// allow is a failed clipping, reported rather than cut.
geo::MultiPolygon Combined(const geo::MultiPolygon& a, const geo::MultiPolygon& b, bool add) {
    geo::MultiPolygon result;
    if (add)
        geo::bg::union_(a, b, result);
    else
        geo::bg::difference(a, b, result);
    const double before = geo::bg::area(a), piece = geo::bg::area(b), after = geo::bg::area(result);
    // Rescaled clipping (geometry_adapter.h) moves edges by ~1e-7 of the extent; areas by as much.
    const double slack = 1e-5 * (before + piece);
    const bool sound = add ? (after >= before - slack && after <= before + piece + slack)
                           : (after <= before + slack && after >= before - piece - slack);
    if (!sound) throw ClippingFailed{};
    return result;
}

// The corner where edge `in` ends and edge `out` begins, each moved outward by its own
// non-negative allowance: the square-ended strips of the two edges leave between them the
// quadrilateral corner, moved-in edge end, meeting of the moved edges, moved-out edge start.
// With both allowances positive it is convex and filled in. With one of them zero it is a
// triangle: filled where the strip falls short of the other edge's line, taken away where it
// runs past it, so that a lap ends flush with the edge it meets. Nearly straight corners
// (sine below kMinCornerSine) need neither: there the strips' ends already meet to within
// allowance * kMinCornerSine.
geo::MultiPolygon WithCorner(geo::MultiPolygon plate, const Polyline& in, double pin, const Polyline& out, double pout) {
    if (pin <= 0 && pout <= 0) return plate;
    const PlanePoint c = in.back();
    const PlanePoint before = in[in.size() - 2];
    const double lin = Distance(before, c), lout = Distance(c, out[1]);
    const PlanePoint din{(c.x - before.x) / lin, (c.y - before.y) / lin};
    const PlanePoint dout{(out[1].x - c.x) / lout, (out[1].y - c.y) / lout};
    const PlanePoint nin{din.y, -din.x}, nout{dout.y, -dout.x};  // outward: right of travel
    const double across = din.x * nout.x + din.y * nout.y;
    if (std::abs(across) < kMinCornerSine) return plate;
    const double t = (pout - pin * (nin.x * nout.x + nin.y * nout.y)) / across;
    const PlanePoint movedIn{c.x + pin * nin.x, c.y + pin * nin.y};
    const PlanePoint meet{movedIn.x + t * din.x, movedIn.y + t * din.y};
    const PlanePoint movedOut{c.x + pout * nout.x, c.y + pout * nout.y};
    geo::Polygon corner;
    corner.outer().push_back(c);
    if (pin > 0) corner.outer().push_back(movedIn);
    corner.outer().push_back(meet);
    if (pout > 0) corner.outer().push_back(movedOut);
    corner.outer().push_back(c);
    const double area = geo::bg::area(corner);  // negative: the strip runs past the other edge
    if (area == 0) return plate;
    geo::bg::correct(corner);
    if (!geo::bg::is_valid(corner)) return plate;  // a corner too small to clip
    return Combined(plate, geo::MultiPolygon{corner}, area > 0);
}

// Each allowance moves its edge: a positive one adds the strip outside the edge and closes
// the corners (WithCorner), a negative one takes the strip inside it away. A negative strip
// runs on past the corners further than the neighbours' strips reach, so that the gap also
// cuts the neighbour's lap along the moved edge.
geo::MultiPolygon WithAllowances(const Polyline& bare, const std::vector<PlateEdge>& edges) {
    geo::MultiPolygon plate{geo::ToPolygon(bare)};
    const std::size_t n = edges.size();
    for (const PlateEdge& edge : edges)
        if (edge.allowance > 0) plate = Combined(plate, Strip(edge.chain, 0, edge.allowance), true);
    for (std::size_t e = 0; e < n; ++e) {
        const PlateEdge& after = edges[(e + 1) % n];
        plate = WithCorner(std::move(plate), edges[e].chain, std::max(0.0, edges[e].allowance), after.chain,
                           std::max(0.0, after.allowance));
    }
    for (std::size_t e = 0; e < n; ++e) {
        const PlateEdge& edge = edges[e];
        if (edge.allowance >= 0) continue;
        const double reach = (-edge.allowance + std::max(0.0, edges[(e + n - 1) % n].allowance) +
                              std::max(0.0, edges[(e + 1) % n].allowance)) / kMinCornerSine;
        plate = Combined(plate, Strip(Extended(edge.chain, reach, reach), -edge.allowance, 0), false);
    }
    return plate;
}

// The contour moved outward by half the kerf, corners kept sharp (mitred), as a cutting
// machine without its own compensation must follow it.
geo::MultiPolygon WithKerf(const geo::MultiPolygon& plate, double kerf) {
    namespace buffer = geo::bg::strategy::buffer;
    geo::MultiPolygon grown;
    geo::bg::buffer(plate, grown, buffer::distance_symmetric<double>(kerf / 2), buffer::side_straight(),
                    buffer::join_miter(), buffer::end_flat(), buffer::point_square());
    return grown;
}

// The one outline of the plate, starting at the point nearest `start`. Clipping may leave
// slivers of a few square micrometres beside it; a second real part is a fault.
Polyline SingleOutline(const geo::MultiPolygon& plate, PlanePoint start) {
    const geo::Polygon* largest = nullptr;
    for (const geo::Polygon& part : plate)
        if (largest == nullptr || geo::bg::area(part) > geo::bg::area(*largest)) largest = &part;
    if (largest == nullptr) throw FabricationError({ProblemKind::NothingLeft, ProblemEdge::None, 0, 0, 0});
    geo::Polygon single = *largest;
    // Clipping leaves a point twice where pieces meet, and a hair-thin spike where a corner
    // piece touches a strip end.
    geo::bg::unique(single);
    geo::bg::remove_spikes(single);
    Polyline outline = geo::ToPolyline(single);
    const auto first = std::min_element(outline.begin(), outline.end(), [&](PlanePoint a, PlanePoint b) {
        return Distance(a, start) < Distance(b, start);
    });
    std::rotate(outline.begin(), first, outline.end());
    return outline;
}


}  // namespace

// An offset by `offset` outward (negative: inward) crosses itself where the edge bends the
// other way with a radius not above |offset|. The radius at each inner point is that of the
// circle through it and its neighbours: for points a few millimetres apart on a circle of
// radius R it is exact to (step / R)^2, far inside the margin between any real allowance and
// a crossing.
void CheckEdgeCrossing(const PlateEdge& edge, double offset) {
    if (offset == 0 || edge.chain.size() < 3) return;
    for (std::size_t i = 1; i + 1 < edge.chain.size(); ++i) {
        const PlanePoint a = edge.chain[i - 1], b = edge.chain[i], c = edge.chain[i + 1];
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        // Turning right (clockwise) the edge is hollow seen from outside: an outward offset
        // closes in on itself; turning left an inward one does.
        if (cross == 0 || (cross < 0) != (offset > 0)) continue;
        const double radius = Distance(a, b) * Distance(b, c) * Distance(a, c) / (2 * std::abs(cross));
        if (radius <= std::abs(offset))
            throw FabricationError({ProblemKind::EdgeCrossesItself, edge.what, 0, offset, radius});
    }
}

Polyline CutContour(const Polyline& bare, const std::vector<PlateEdge>& edges, double kerf, int plateNumber) {
    const bool plain = std::all_of(edges.begin(), edges.end(), [](const PlateEdge& e) { return e.allowance == 0; });
    if (plain && kerf == 0) return bare;
    try {
        geo::MultiPolygon shape = plain ? geo::MultiPolygon{geo::ToPolygon(bare)} : WithAllowances(bare, edges);
        if (kerf > 0) shape = WithKerf(shape, kerf);
        return SingleOutline(shape, bare.front());
    } catch (const ClippingFailed&) {
        throw FabricationError({ProblemKind::NoCleanContour, ProblemEdge::None, plateNumber, 0, 0});
    }
}

}  // namespace zem
