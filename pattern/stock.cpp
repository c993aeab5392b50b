#include "pattern/stock.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

// Turning is searched at the hull's edge directions (where each of the enclosing rectangle's
// sides is at its narrowest) and at every step in between. Between two tried angles a side
// grows by at most the plate's diagonal times the half step: for a 3 m plate and a step of
// 0.1 degree that is 2.6 mm, so a plate fits by the search if it fits with that much to spare
// at the angles between the hull directions; the gap kept from the sheet's edges is larger.
constexpr double kTurnStepDegrees = 0.1;

std::optional<double> ParseLength(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

Polyline ConvexHull(const Polyline& outline) {
    geo::Polygon hull;
    geo::bg::convex_hull(geo::ToPolygon(outline), hull);
    return geo::ToPolyline(hull);
}

// The enclosing rectangle of the hull turned by `angle`: its points seen in a frame turned by
// angle, boxed there, and the box's corners turned back.
TurnedRectangle RectangleAt(const Polyline& hull, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    geo::bg::model::multi_point<PlanePoint> turned;
    for (const PlanePoint& p : hull) turned.push_back({p.x * c + p.y * s, -p.x * s + p.y * c});
    geo::bg::model::box<PlanePoint> box;
    geo::bg::envelope(turned, box);
    const PlanePoint lo = box.min_corner();
    const PlanePoint hi = box.max_corner();
    TurnedRectangle rectangle{angle, hi.x - lo.x, hi.y - lo.y, {}};
    for (const PlanePoint q : {lo, PlanePoint{hi.x, lo.y}, hi, PlanePoint{lo.x, hi.y}})
        rectangle.corners.push_back({q.x * c - q.y * s, q.x * s + q.y * c});
    return rectangle;
}

double EdgeAngle(PlanePoint a, PlanePoint b) { return std::atan2(b.y - a.y, b.x - a.x); }

}  // namespace

std::vector<StockSheet> StandardSheets() {
    return {{1000, 2000}, {1250, 2500}, {1500, 3000}, {2000, 6000}};
}

std::optional<StockSheet> ParseStockSheet(std::string_view text) {
    for (const std::string_view separator : {"x", "X", "*", "\xC3\x97"}) {
        const std::size_t at = text.find(separator);
        if (at == std::string_view::npos) continue;
        const auto width = ParseLength(text.substr(0, at));
        const auto height = ParseLength(text.substr(at + separator.size()));
        if (!width || !height) return std::nullopt;
        return StockSheet{*width, *height};
    }
    return std::nullopt;
}

TurnedRectangle BlankRectangle(const Polyline& outline) {
    const Polyline hull = ConvexHull(outline);
    TurnedRectangle best = RectangleAt(hull, 0);
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const TurnedRectangle r = RectangleAt(hull, EdgeAngle(hull[i], hull[(i + 1) % hull.size()]));
        if (r.Area() < best.Area()) best = r;
    }
    return best;
}

SheetFit FitOnSheet(const Polyline& outline, StockSheet sheet, double gap, bool turning) {
    const double usableWidth = sheet.width - 2 * gap;
    const double usableHeight = sheet.height - 2 * gap;
    const Polyline hull = ConvexHull(outline);
    std::vector<double> angles{0};
    if (turning) {
        for (std::size_t i = 0; i < hull.size(); ++i)
            angles.push_back(EdgeAngle(hull[i], hull[(i + 1) % hull.size()]));
        const int steps = static_cast<int>(std::lround(180 / kTurnStepDegrees));
        for (int k = 1; k < steps; ++k) angles.push_back(k * kTurnStepDegrees * std::numbers::pi / 180);
    }
    // Of the angles at which the plate fits, the one of the smallest rectangle (least waste
    // around it); when none fits, the one that misses by least.
    SheetFit best{false, RectangleAt(hull, 0)};
    double bestSlack = -INFINITY;
    for (const double angle : angles) {
        // The sheet the other way round is the plate turned by a further quarter turn.
        for (const double turn : {angle, angle + std::numbers::pi / 2}) {
            const TurnedRectangle r = RectangleAt(hull, turn);
            const double slack = std::min(usableWidth - r.width, usableHeight - r.height);
            const bool fits = slack >= 0;
            const bool better = fits ? (!best.fits || r.Area() < best.rectangle.Area()) : (!best.fits && slack > bestSlack);
            if (better) best = {fits, r};
            bestSlack = std::max(bestSlack, slack);
        }
    }
    return best;
}

}  // namespace zem
