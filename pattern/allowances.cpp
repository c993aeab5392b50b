#include "pattern/allowances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

// Where two moved edges would only meet further from the corner than their moves over this
// sine (the edges turn by less than about 6 degrees, or the corner is a sliver), they are not
// run out to meet: a short closing segment joins them instead.
constexpr double kMinCornerSine = 0.1;
// Points of the contour closer than this are one point (mm): far below anything a cutter holds,
// far above the round-off of the coordinates of a plate a few metres across.
constexpr double kMinEdgeMm = 1e-5;

double Cross(PlanePoint a, PlanePoint b) { return a.x * b.y - a.y * b.x; }
double Dot(PlanePoint a, PlanePoint b) { return a.x * b.x + a.y * b.y; }
PlanePoint Minus(PlanePoint a, PlanePoint b) { return {a.x - b.x, a.y - b.y}; }
PlanePoint Plus(PlanePoint a, PlanePoint b, double t) { return {a.x + t * b.x, a.y + t * b.y}; }
PlanePoint Unit(PlanePoint from, PlanePoint to) {
    const double length = Distance(from, to);
    return {(to.x - from.x) / length, (to.y - from.y) / length};
}

// A contour that cannot be cut; turned into the refusal with the plate's number.
struct NotClean {
    ProblemKind kind;
    ProblemEdge edge;
};

// The chain without points that repeat their predecessor (to kMinEdgeMm).
Polyline Distinct(const Polyline& chain) {
    Polyline out;
    for (const PlanePoint p : chain)
        if (out.empty() || Distance(out.back(), p) >= kMinEdgeMm) out.push_back(p);
    return out;
}

// The chain moved by `d` to the right of its travel (outward, as the plate lies on the left),
// each inner point to where its two moved segments meet. Within an edge the segments turn by
// a few degrees, so the mitre d (n1 + n2) / (1 + n1.n2) is well conditioned; a point where the
// chain turns back on itself has no mitre. A short inner segment whose moved ends pass each
// other (it lies on the hollow side and is shorter than its mitres take off) has no place on
// the moved chain: its neighbours' moved lines meet instead. With d = 0 the chain itself.
Polyline Moved(const Polyline& chain, double d, ProblemEdge what) {
    if (d == 0) return chain;
    const std::size_t m = chain.size() - 1;
    struct Line {
        PlanePoint at, along, normal;  // a point moved, the unit direction, the unit normal
    };
    std::vector<Line> lines;
    for (std::size_t j = 0; j < m; ++j) {
        const PlanePoint u = Unit(chain[j], chain[j + 1]);
        const PlanePoint n{u.y, -u.x};
        lines.push_back({Plus(chain[j], n, d), u, n});
    }
    std::vector<std::size_t> kept(m);  // the lines still on the moved chain, in order
    for (std::size_t j = 0; j < m; ++j) kept[j] = j;
    for (;;) {
        Polyline moved{lines[kept.front()].at};
        for (std::size_t k = 1; k < kept.size(); ++k) {
            const std::size_t a = kept[k - 1], b = kept[k];
            if (b == a + 1) {
                const double along = 1 + Dot(lines[a].normal, lines[b].normal);
                if (along < 0.5) throw NotClean{ProblemKind::NoCleanContour, what};  // a turn of over 120 degrees
                const PlanePoint sum{lines[a].normal.x + lines[b].normal.x, lines[a].normal.y + lines[b].normal.y};
                moved.push_back(Plus(chain[b], sum, d / along));
            } else {
                const double denom = Cross(lines[a].along, lines[b].along);
                if (std::abs(denom) < 1e-3) throw NotClean{ProblemKind::NoCleanContour, what};
                const double s = Cross(Minus(lines[b].at, lines[a].at), lines[b].along) / denom;
                moved.push_back(Plus(lines[a].at, lines[a].along, s));
            }
        }
        moved.push_back(Plus(chain[m], lines[kept.back()].normal, d));
        std::size_t turned = kept.size();
        for (std::size_t k = 0; k < kept.size() && turned == kept.size(); ++k)
            if (Dot(Minus(moved[k + 1], moved[k]), lines[kept[k]].along) <= 0) turned = k;
        if (turned == kept.size()) return moved;
        // A moved end segment that turns round: the edge bends more tightly than the move.
        if (turned == 0 || turned + 1 == kept.size()) throw NotClean{ProblemKind::NoCleanContour, what};
        kept.erase(kept.begin() + static_cast<long>(turned));
    }
}

// One edge for the offset: its chain, how far it moves, and what it is for a refusal.
struct Piece {
    Polyline chain;
    double d = 0;
    ProblemEdge what = ProblemEdge::None;
};

// A corner between two moved edges. Positions along a chain are a segment's index plus the
// fraction of it; a corner on the straight run-on beyond a chain's end counts as that end.
struct Corner {
    double endPos = 0;    // on the edge before the corner
    double startPos = 0;  // on the edge after it
    Polyline points;      // the corner's own points, in order (one where the edges meet)
};

// The intersection of a + s u (s in [0, sMax]) and b + t v (t in [0, tMax]); nothing when
// parallel or outside.
std::optional<std::pair<double, double>> Meet(PlanePoint a, PlanePoint u, double sMax, PlanePoint b, PlanePoint v,
                                              double tMax) {
    const double denom = Cross(u, v);
    const double scale = std::sqrt(Dot(u, u) * Dot(v, v));
    if (!(std::abs(denom) > 1e-12 * scale)) return std::nullopt;
    const PlanePoint ab = Minus(b, a);
    const double s = Cross(ab, v) / denom, t = Cross(ab, u) / denom;
    constexpr double kSlack = 1e-12;
    if (s < -kSlack || t < -kSlack || s > sMax + kSlack || t > tMax + kSlack) return std::nullopt;
    return std::make_pair(std::clamp(s, 0.0, sMax), std::clamp(t, 0.0, tMax));
}

// One straight piece of a moved chain run on at both ends, walked away from a corner: from
// `from` along `along` for s in [0, most]; `length` turns s into length along the chain, `pos`
// turns s into a position on the chain (segment index plus fraction; below 0 on the run-back
// before its start, above its last index on the run-on beyond its end).
struct Stretch {
    PlanePoint from, along;
    double most, length, before;  // before: chain length between the corner and `from`
    double pos0, posStep;         // pos = pos0 + posStep * s
};

// The stretches of moved chain `c` walked from its end backwards (end: true) or from its start
// forwards: the straight run-on at that end, its segments, and with `far` the straight run-on
// at the other end. Run-ons reach `reach` at most.
std::vector<Stretch> Stretches(const Polyline& c, bool end, double reach, bool far) {
    const std::size_t m = c.size() - 1;
    const auto last = static_cast<double>(m);
    std::vector<Stretch> out;
    double walked = 0;
    if (end) {
        out.push_back({c[m], Unit(c[m - 1], c[m]), reach, 1, 0, last, 1});
        for (std::size_t j = m; j-- > 0;) {
            const double l = Distance(c[j], c[j + 1]);
            out.push_back({c[j + 1], Minus(c[j], c[j + 1]), 1, l, walked, static_cast<double>(j + 1), -1});
            walked += l;
        }
        if (far) out.push_back({c[0], Unit(c[1], c[0]), reach, 1, walked, 0, -1});
    } else {
        out.push_back({c[0], Unit(c[1], c[0]), reach, 1, 0, 0, -1});
        for (std::size_t j = 0; j < m; ++j) {
            const double l = Distance(c[j], c[j + 1]);
            out.push_back({c[j], Minus(c[j + 1], c[j]), 1, l, walked, static_cast<double>(j), 1});
            walked += l;
        }
        if (far) out.push_back({c[m], Unit(c[m - 1], c[m]), reach, 1, walked, last, 1});
    }
    return out;
}

// The corner where moved edge `e` (ending) meets moved edge `f` (beginning): the meeting of the
// two moved chains nearest the corner, counting what is cut off or run on along both, each
// chain run on straight beyond its end. A meeting on the run-on lines only counts up to `reach`
// from the chains' ends; without one, a closing segment joins the two ends (at a sliver of a
// corner, the run-on lines are cut square at `reach` instead of running out to a far point).
// With `far`, a meeting beyond the other ends of the chains counts too: a short edge moved
// along a sharply slanting neighbour may slide past its own length.
Corner Join(const Polyline& e, const Polyline& f, double reach, bool far) {
    const std::size_t m = e.size() - 1;
    Corner corner{static_cast<double>(m), 0, {}};
    if (Distance(e[m], f[0]) < kMinEdgeMm) {
        corner.points = {e[m]};
        return corner;
    }
    const double inf = std::numeric_limits<double>::infinity();
    double best = inf;
    const std::vector<Stretch> es = Stretches(e, true, reach, far), fs = Stretches(f, false, reach, far);
    for (const Stretch& a : es) {
        if (a.before > best) continue;
        for (const Stretch& b : fs) {
            if (a.before + b.before > best) continue;
            if (const auto hit = Meet(a.from, a.along, a.most, b.from, b.along, b.most)) {
                const double cost = a.before + hit->first * a.length + b.before + hit->second * b.length;
                if (cost < best) {
                    best = cost;
                    corner.endPos = a.pos0 + a.posStep * hit->first;
                    corner.startPos = b.pos0 + b.posStep * hit->second;
                    corner.points = {Plus(a.from, a.along, hit->first)};
                }
            }
        }
    }
    if (best < inf) return corner;
    // No meeting within reach. Run-on lines that meet ahead of both ends make a sliver of a
    // corner: cut square at reach. Otherwise (edges almost in line) a step joins the ends.
    const PlanePoint ue = Unit(e[m - 1], e[m]), uf = Unit(f[1], f[0]);  // uf: backwards from f's start
    if (const auto meet = Meet(e[m], ue, inf, f[0], uf, inf)) {
        if (Dot(ue, uf) > 0) {
            corner.points = {Plus(e[m], ue, std::min(meet->first, reach)), Plus(f[0], uf, std::min(meet->second, reach))};
            return corner;
        }
    }
    corner.points = {e[m], f[0]};
    return corner;
}

// The closed contour of the pieces moved by their own distances, joined at their corners, and
// the pieces it is made of (the moved edges and any closing segments), in order.
std::pair<Polyline, std::vector<Polyline>> Offset(const std::vector<Piece>& pieces, bool far) {
    const std::size_t n = pieces.size();
    std::vector<Polyline> moved;
    for (const Piece& piece : pieces) moved.push_back(Moved(piece.chain, piece.d, piece.what));
    std::vector<Corner> corners;  // corners[i]: where piece i - 1 ends and piece i begins
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t before = (i + n - 1) % n;
        const double reach = (std::abs(pieces[before].d) + std::abs(pieces[i].d)) / kMinCornerSine;
        corners.push_back(Join(moved[before], moved[i], reach, far));
    }
    Polyline ring;
    std::vector<Polyline> parts;
    for (std::size_t i = 0; i < n; ++i) {
        const Corner& start = corners[i];
        const Corner& end = corners[(i + 1) % n];
        if (!(start.startPos < end.endPos)) throw NotClean{ProblemKind::NoCleanContour, pieces[i].what};
        if (start.points.size() > 1) parts.push_back(start.points);
        Polyline part{start.points.back()};
        ring.insert(ring.end(), start.points.begin(), start.points.end());
        // The chain's own points strictly between the two corners; its end points are left out
        // where a corner lies on the run-on beyond them, in line with them.
        const double count = static_cast<double>(moved[i].size());
        const auto first = static_cast<std::size_t>(std::clamp(std::floor(start.startPos) + 1, 1.0, count));
        const auto last = static_cast<std::size_t>(std::clamp(std::ceil(end.endPos), 0.0, count - 1));  // exclusive
        for (std::size_t j = first; j < last; ++j) {
            ring.push_back(moved[i][j]);
            part.push_back(moved[i][j]);
        }
        part.push_back(end.points.front());
        parts.push_back(std::move(part));
    }
    return {ring, parts};
}

// The ring without repeated points and without spikes (a point where the contour runs back
// along itself), as rounding leaves them where a moved edge is cut off at a corner.
Polyline Cleaned(Polyline ring) {
    for (bool changed = true; changed && ring.size() >= 3;) {
        changed = false;
        Polyline out;
        for (const PlanePoint p : ring) {
            if (!out.empty() && Distance(out.back(), p) < kMinEdgeMm) {
                changed = true;
                continue;
            }
            out.push_back(p);
        }
        while (out.size() > 1 && Distance(out.back(), out.front()) < kMinEdgeMm) {
            out.pop_back();
            changed = true;
        }
        const std::size_t n = out.size();
        std::vector<bool> spike(n, false);
        for (std::size_t i = 0; i < n && n >= 3; ++i) {
            const PlanePoint a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
            const PlanePoint ab = Minus(b, a), bc = Minus(c, b);
            const double scale = std::sqrt(Dot(ab, ab) * Dot(bc, bc));
            if (Dot(ab, bc) < 0 && std::abs(Cross(ab, bc)) <= 1e-9 * scale) {
                spike[i] = true;
                changed = true;
                ++i;  // the next point is judged again in the next round
            }
        }
        ring.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (!spike[i]) ring.push_back(out[i]);
    }
    return ring;
}

// The contour as it is cut, or why it cannot be: a simple polygon running counterclockwise.
void CheckClean(const Polyline& ring) {
    if (ring.size() < 3) throw NotClean{ProblemKind::NothingLeft, ProblemEdge::None};
    geo::Polygon polygon;
    polygon.outer().assign(ring.begin(), ring.end());
    polygon.outer().push_back(ring.front());
    if (!(geo::bg::area(polygon) > 0)) throw NotClean{ProblemKind::NothingLeft, ProblemEdge::None};
    if (!geo::bg::is_valid(polygon)) throw NotClean{ProblemKind::NoCleanContour, ProblemEdge::None};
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

// Each edge is moved as a whole and the moved edges are cut off or run on to where they meet,
// rather than strips being added and taken away: the contour then has exactly one point per
// corner and cannot keep the slivers, steps and retraces of clipping. The kerf moves that
// contour once more, every piece of it by half the kerf, with the same corners (mitres).
Polyline CutContour(const Polyline& bare, const std::vector<PlateEdge>& edges, double kerf, int plateNumber) {
    const bool plain = std::all_of(edges.begin(), edges.end(), [](const PlateEdge& e) { return e.allowance == 0; });
    if (plain && kerf == 0) return bare;
    // The moved edges meet near their corners; only when that leaves no clean contour are
    // meetings beyond the far ends of short edges tried as well.
    const auto contour = [&](bool far) {
        std::vector<Piece> pieces;
        for (const PlateEdge& edge : edges) {
            Polyline chain = Distinct(edge.chain);
            if (chain.size() < 2) throw NotClean{ProblemKind::NoCleanContour, edge.what};
            pieces.push_back({std::move(chain), edge.allowance, edge.what});
        }
        auto [ring, parts] = Offset(pieces, far);
        if (kerf > 0) {
            pieces.clear();
            for (const Polyline& part : parts) {
                Polyline chain = Distinct(part);
                if (chain.size() >= 2) pieces.push_back({std::move(chain), kerf / 2, ProblemEdge::None});
            }
            if (pieces.size() < 3) throw NotClean{ProblemKind::NothingLeft, ProblemEdge::None};
            ring = Offset(pieces, far).first;
        }
        ring = Cleaned(std::move(ring));
        CheckClean(ring);
        const PlanePoint start = bare.front();
        const auto first = std::min_element(ring.begin(), ring.end(), [&](PlanePoint a, PlanePoint b) {
            return Distance(a, start) < Distance(b, start);
        });
        std::rotate(ring.begin(), first, ring.end());
        return ring;
    };
    try {
        try {
            return contour(false);
        } catch (const NotClean&) {
            return contour(true);
        }
    } catch (const NotClean& why) {
        throw FabricationError({why.kind, why.edge, plateNumber, 0, 0});
    }
}

}  // namespace zem
