#pragma once
// Boost.Geometry over our own plane point. Boost rather than GEOS: it is header-only C++
// templates that work directly on zem::PlanePoint, with no C API to convert through and no
// extra runtime library to ship beside the program. Internal to pattern/: the public headers
// speak only in Polyline.

// Boost 1.74 clips with its robustness rescaling on: every point it computes is snapped to an
// integer grid over the pieces' extent, which moves an edge by up to about 1e-7 of that extent
// (3e-4 mm on a 3 m plate). Without it (BOOST_GEOMETRY_NO_ROBUSTNESS) plain-double clipping of
// our strips failed outright on ordinary plates; a few tenths of a micrometre are far below
// what any cutter holds.
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/register/point.hpp>

#include "calc/plane.h"

BOOST_GEOMETRY_REGISTER_POINT_2D(zem::PlanePoint, double, boost::geometry::cs::cartesian, x, y)

namespace zem::geo {

namespace bg = boost::geometry;

// Counterclockwise, closed (the first point repeated), as our outlines run.
using Polygon = bg::model::polygon<PlanePoint, false, true>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;
using Linestring = bg::model::linestring<PlanePoint>;

inline Polygon ToPolygon(const Polyline& outline) {
    Polygon polygon;
    polygon.outer().assign(outline.begin(), outline.end());
    bg::correct(polygon);  // closes the ring and makes it counterclockwise
    return polygon;
}

// The outer ring without its repeated closing point.
inline Polyline ToPolyline(const Polygon& polygon) {
    Polyline outline(polygon.outer().begin(), polygon.outer().end());
    if (outline.size() > 1 && outline.front().x == outline.back().x &&
        outline.front().y == outline.back().y)
        outline.pop_back();
    return outline;
}

}  // namespace zem::geo
