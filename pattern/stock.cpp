#include "pattern/stock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "calc/number_text.h"
#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

std::optional<double> ParseLength(std::string_view text) {
    const std::optional<double> value = ReadDecimal(text);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

// The hull's extents seen in a frame turned by the angle of cosine c and sine s.
struct Extents {
    double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
};

// The hull vertex of largest projection x c + y s, computed as the full scan over every vertex
// would compute it: the same value, and of equal values the lowest index. Found by walking from
// `hint` (the answer for a nearby direction), which makes a sweep of directions in turn linear
// in the hull's size instead of quadratic.
//
// On a convex polygon the exact projections rise and then fall once round it. The computed ones
// differ from exact by a few ulps (about 1e-11 mm here), so a climb can stop a few ulps short of
// the top on a run of nearly collinear vertices; the walk therefore goes on both ways for as
// long as the values stay within kPlateau of the best seen, far more than any rounding and far
// less than the sag between two vertices of an outline. Past that the exact values only fall,
// so no vertex beyond can hold the computed largest value.
struct Extreme {
    std::size_t index = 0;
    double value = 0;
};

Extreme Farthest(const Polyline& hull, double c, double s, std::size_t hint) {
    constexpr double kPlateau = 1e-6;  // mm
    const std::size_t n = hull.size();
    const auto value = [&](std::size_t i) { return hull[i].x * c + hull[i].y * s; };
    const auto next = [&](std::size_t i) { return i + 1 == n ? 0 : i + 1; };
    const auto previous = [&](std::size_t i) { return i == 0 ? n - 1 : i - 1; };
    Extreme best{hint % n, value(hint % n)};
    // Climb while a neighbour is larger; every step rises, so it ends within n steps.
    for (;;) {
        if (value(next(best.index)) > best.value) best = {next(best.index), value(next(best.index))};
        else if (value(previous(best.index)) > best.value) best = {previous(best.index), value(previous(best.index))};
        else break;
    }
    const auto consider = [&](std::size_t i, double v) {
        if (v > best.value || (v == best.value && i < best.index)) best = {i, v};
    };
    const std::size_t top = best.index;
    std::size_t forward = top, backward = top;
    for (std::size_t steps = 1; steps < n; ++steps) {
        forward = next(forward);
        const double v = value(forward);
        if (v < best.value - kPlateau) break;
        consider(forward, v);
    }
    for (std::size_t steps = 1; steps < n && backward != forward; ++steps) {
        backward = previous(backward);
        const double v = value(backward);
        if (v < best.value - kPlateau) break;
        consider(backward, v);
    }
    return best;
}

// Where the four extremes of ExtentsAt were last found: the starts for the next direction.
struct ExtremeHints {
    std::size_t right = 0, left = 0, top = 0, bottom = 0;
};

Extents ExtentsAt(const Polyline& hull, double c, double s, ExtremeHints& hints) {
    // x = p.x c + p.y s and y = -p.x s + p.y c as a plain loop computes them: a projection on
    // the opposite direction is exactly the negated one, so each least value is the negated
    // largest one of the opposite direction.
    const Extreme right = Farthest(hull, c, s, hints.right);
    const Extreme left = Farthest(hull, -c, -s, hints.left);
    const Extreme top = Farthest(hull, -s, c, hints.top);
    const Extreme bottom = Farthest(hull, s, -c, hints.bottom);
    hints = {right.index, left.index, top.index, bottom.index};
    Extents e;
    e.left = -left.value;
    e.right = right.value;
    e.bottom = -bottom.value;
    e.top = top.value;
    return e;
}

// The enclosing rectangle of the hull turned by `angle`: its points seen in a frame turned by
// angle, boxed there, and the box's corners turned back.
TurnedRectangle RectangleAt(const Polyline& hull, double angle, ExtremeHints& hints) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Extents e = ExtentsAt(hull, c, s, hints);
    TurnedRectangle rectangle{angle, e.Width(), e.Height(), {}};
    for (const PlanePoint q : {PlanePoint{e.left, e.bottom}, PlanePoint{e.right, e.bottom}, PlanePoint{e.right, e.top},
                               PlanePoint{e.left, e.top}})
        rectangle.corners.push_back({q.x * c - q.y * s, q.x * s + q.y * c});
    return rectangle;
}

// The enclosing rectangle of least area: along one of the hull's edges (each edge's direction
// tried with its unit vector, no angle needed until the best is known). leastWidth, when
// asked, gets the hull's least width, which is also taken across one of its edges.
TurnedRectangle LeastRectangle(const Polyline& hull, double* leastWidth = nullptr) {
    double bestArea = INFINITY;
    double narrowest = INFINITY;
    std::size_t best = 0;
    ExtremeHints hints;  // the edges turn one way round: each extreme moves on a little
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const PlanePoint a = hull[i], b = hull[(i + 1) % hull.size()];
        const double length = Distance(a, b);
        if (length == 0) continue;
        const Extents e = ExtentsAt(hull, (b.x - a.x) / length, (b.y - a.y) / length, hints);
        const double area = e.Width() * e.Height();
        narrowest = std::min(narrowest, e.Height());
        if (area < bestArea) {
            bestArea = area;
            best = i;
        }
    }
    const PlanePoint a = hull[best], b = hull[(best + 1) % hull.size()];
    const TurnedRectangle alongEdge = RectangleAt(hull, std::atan2(b.y - a.y, b.x - a.x), hints);
    const TurnedRectangle upright = RectangleAt(hull, 0, hints);
    if (leastWidth) *leastWidth = narrowest;
    return upright.Area() <= alongEdge.Area() ? upright : alongEdge;
}

double EdgeAngle(PlanePoint a, PlanePoint b) { return std::atan2(b.y - a.y, b.x - a.x); }

// The hull's extent along the direction phi: g(phi) = max p.u - min p.u with u = (cos phi,
// sin phi). Between two successive directions normal to a hull edge the two extreme vertices
// stay the same, so there g(phi) = d . u for the fixed vector d between them: a sinusoid. The
// pieces cover one half turn (g has period pi).
struct ExtentPiece {
    double from = 0;  // radians, the piece holds [from, to)
    double to = 0;
    PlanePoint d;
};

std::vector<ExtentPiece> ExtentPieces(const Polyline& hull) {
    constexpr double kHalfTurn = std::numbers::pi;
    std::vector<double> breaks{0, kHalfTurn};
    for (std::size_t i = 0; i < hull.size(); ++i) {
        double normal = std::fmod(EdgeAngle(hull[i], hull[(i + 1) % hull.size()]) + kHalfTurn / 2, kHalfTurn);
        if (normal < 0) normal += kHalfTurn;
        breaks.push_back(normal);
    }
    std::sort(breaks.begin(), breaks.end());
    std::vector<ExtentPiece> pieces;
    std::size_t hi = 0, lo = 0;  // the directions turn one way: each walk starts at the last
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        if (!(breaks[k + 1] > breaks[k])) continue;
        const double mid = (breaks[k] + breaks[k + 1]) / 2;
        const PlanePoint u{std::cos(mid), std::sin(mid)};
        hi = Farthest(hull, u.x, u.y, hi).index;
        lo = Farthest(hull, -u.x, -u.y, lo).index;
        pieces.push_back({breaks[k], breaks[k + 1], {hull[hi].x - hull[lo].x, hull[hi].y - hull[lo].y}});
    }
    return pieces;
}

// The angles in [0, pi) at which g(theta + shift) <= limit, as sorted closed intervals.
std::vector<std::pair<double, double>> WithinExtent(const std::vector<ExtentPiece>& pieces, double shift, double limit) {
    constexpr double kHalfTurn = std::numbers::pi;
    std::vector<std::pair<double, double>> inside;
    const auto add = [&](double a, double b) {
        if (b < a) return;
        if (!inside.empty() && a <= inside.back().second + 1e-15) inside.back().second = std::max(inside.back().second, b);
        else inside.push_back({a, b});
    };
    // theta + shift runs over the pieces from phi = shift on; map each piece back to theta.
    std::vector<std::pair<double, double>> spans;
    for (const ExtentPiece& piece : pieces) {
        // g = |d| cos(phi - beta) <= limit, phi in [from, to].
        const double length = std::hypot(piece.d.x, piece.d.y);
        const double beta = std::atan2(piece.d.y, piece.d.x);
        std::vector<std::pair<double, double>> ok;
        if (length <= limit) {
            ok.push_back({piece.from, piece.to});
        } else {
            // cos(phi - beta) <= c holds outside (beta - w, beta + w) + k pi... per period 2 pi;
            // on a piece shorter than pi the set is the piece less at most two such windows.
            const double w = std::acos(limit / length);
            std::vector<std::pair<double, double>> cut{{piece.from, piece.to}};
            for (int k = -2; k <= 2; ++k) {
                const double c = beta + 2 * kHalfTurn * k;
                std::vector<std::pair<double, double>> next;
                for (const auto& [a, b] : cut) {
                    if (b <= c - w || a >= c + w) { next.push_back({a, b}); continue; }
                    if (a < c - w) next.push_back({a, c - w});
                    if (b > c + w) next.push_back({c + w, b});
                }
                cut = std::move(next);
            }
            ok = std::move(cut);
        }
        for (const auto& [a, b] : ok) {
            double ta = a - shift, tb = b - shift;
            while (ta < 0) { ta += kHalfTurn; tb += kHalfTurn; }
            while (ta >= kHalfTurn) { ta -= kHalfTurn; tb -= kHalfTurn; }
            if (tb <= kHalfTurn) spans.push_back({ta, tb});
            else { spans.push_back({ta, kHalfTurn}); spans.push_back({0, tb - kHalfTurn}); }
        }
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [a, b] : spans) add(a, b);
    return inside;
}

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

std::optional<std::vector<StockItem>> ParseStockList(std::string_view text) {
    std::vector<StockItem> items;
    const auto parting = [](char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r'; };
    std::size_t at = 0;
    while (at < text.size()) {
        if (parting(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !parting(text[end])) ++end;
        const std::string_view item = text.substr(at, end - at);
        at = end;
        const std::size_t colon = item.find(':');
        const std::optional<StockSheet> size = ParseStockSheet(item.substr(0, colon));
        if (!size) return std::nullopt;
        int count = 1;
        if (colon != std::string_view::npos) {
            const std::string_view digits = item.substr(colon + 1);
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
            if (error != std::errc{} || stop != digits.data() + digits.size() || digits.empty() || digits[0] == '-' ||
                count < 1 || count > kMaxStockCount)
                return std::nullopt;
        }
        items.push_back({*size, count});
    }
    return items;
}

StockFile ParseStockFile(std::string_view text) {
    StockFile file;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        line = line.substr(0, line.find('#'));
        const std::optional<std::vector<StockItem>> items = ParseStockList(line);
        if (!items) {
            file.items.clear();
            file.badLine = number;
            return file;
        }
        file.items.insert(file.items.end(), items->begin(), items->end());
    }
    return file;
}

std::string StockListText(const std::vector<StockItem>& items) {
    std::string text;
    for (const StockItem& item : items) {
        if (!text.empty()) text += ", ";
        text += ShortestText(item.size.width) + "x" + ShortestText(item.size.height) + ":" + std::to_string(item.count);
    }
    return text;
}

Polyline ConvexHullOf(const Polyline& outline) {
    geo::Polygon hull;
    geo::bg::convex_hull(geo::ToPolygon(outline), hull);
    return geo::ToPolyline(hull);
}

TurnedRectangle BlankRectangleOfHull(const Polyline& hull) { return LeastRectangle(hull); }

TurnedRectangle BlankRectangle(const Polyline& outline) { return LeastRectangle(ConvexHullOf(outline)); }

SheetFit FitOnSheet(const Polyline& outline, StockSheet sheet, double gap, bool turning) {
    return FitHullOnSheet(ConvexHullOf(outline), sheet, gap, turning);
}

SheetFit FitHullOnSheet(const Polyline& hull, StockSheet sheet, double gap, bool turning) {
    const double usableWidth = sheet.width - 2 * gap;
    const double usableHeight = sheet.height - 2 * gap;
    const auto slackOf = [&](const TurnedRectangle& r) {
        return std::min(usableWidth - r.width, usableHeight - r.height);
    };
    ExtremeHints hints;
    if (!turning) {
        SheetFit best{false, RectangleAt(hull, 0, hints)};
        double bestSlack = -INFINITY;
        for (const double turn : {0.0, std::numbers::pi / 2}) {
            const TurnedRectangle r = RectangleAt(hull, turn, hints);
            const double slack = slackOf(r);
            if (slack > bestSlack) best = {slack >= 0, r};
            bestSlack = std::max(bestSlack, slack);
        }
        return best;
    }
    // The rectangle of least area lies along a hull edge: if it fits either way round, no other
    // angle can waste less.
    double leastWidth = 0;
    const TurnedRectangle least = LeastRectangle(hull, &leastWidth);
    const TurnedRectangle across = RectangleAt(hull, least.angle + std::numbers::pi / 2, hints);
    if (slackOf(least) >= 0) return {true, least};
    if (slackOf(across) >= 0) return {true, across};
    // Every enclosing rectangle is at least the least width each way.
    if (leastWidth > std::min(usableWidth, usableHeight) + kFitTouchMm) return {false, least};

    // Otherwise the angles theta at which the width along theta is within the usable width and
    // the width along theta + pi/2 within the usable height, solved piece by piece of the
    // extent's sinusoids (theta over a half turn covers the sheet either way round). Within the
    // angles that fit, the area is least at an end of an interval or where a side lies along a
    // hull edge (a break of either extent).
    const std::vector<ExtentPiece> pieces = ExtentPieces(hull);
    const auto alongWidth = WithinExtent(pieces, 0, usableWidth + kFitTouchMm);
    const auto alongHeight = WithinExtent(pieces, std::numbers::pi / 2, usableHeight + kFitTouchMm);
    std::vector<double> candidates;
    for (std::size_t i = 0, j = 0; i < alongWidth.size() && j < alongHeight.size();) {
        const double a = std::max(alongWidth[i].first, alongHeight[j].first);
        const double b = std::min(alongWidth[i].second, alongHeight[j].second);
        if (a <= b) {
            candidates.push_back(a);
            candidates.push_back(b);
            for (const ExtentPiece& piece : pieces)
                for (const double t : {piece.from, piece.from - std::numbers::pi / 2, piece.from + std::numbers::pi / 2})
                    if (t > a && t < b) candidates.push_back(t);
        }
        if (alongWidth[i].second < alongHeight[j].second) ++i;
        else ++j;
    }
    SheetFit best{false, least};
    for (const double angle : candidates) {
        const TurnedRectangle r = RectangleAt(hull, angle, hints);
        if (slackOf(r) < -2 * kFitTouchMm) continue;
        if (!best.fits || r.Area() < best.rectangle.Area()) best = {true, r};
    }
    return best;
}

}  // namespace zem
