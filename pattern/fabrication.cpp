#include "pattern/fabrication.h"
#include "calc/plane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "calc/number_text.h"
#include "pattern/allowances.h"
#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

constexpr double kDegree = kPi / 180;
// Two joints closer than this on the lower circle would leave a plate too thin to handle.
constexpr double kMinJointGapDegrees = 1;
// Length of a match mark across a joint, mm: long enough to see after cutting, short enough
// not to be mistaken for a bend line.
constexpr double kMatchTickMm = 10;
// Where along a joint edge the match mark stands: off the middle, so that a plate turned end
// for end shows its mark at the wrong place at once.
constexpr double kMatchMarkFraction = 1.0 / 3;
// The largest stock sheet one can order is about 2.5 x 12 m; more is a typing error (mm).
constexpr double kMaxSheetMm = 20000;

std::optional<FabricationProblem> CheckAllowance(double value, ProblemEdge edge) {
    if (!std::isfinite(value) || std::abs(value) > kMaxAllowanceMm)
        return FabricationProblem{ProblemKind::AllowanceRange, edge, 0, value, kMaxAllowanceMm};
    return std::nullopt;
}

PlanePoint LeftNormal(PlanePoint from, PlanePoint to) {
    const double length = Distance(from, to);
    return {-(to.y - from.y) / length, (to.x - from.x) / length};
}

// The length of a closed outline, its closing side included.
double Perimeter(const Polyline& closed) {
    return PolylineLength(closed) + (closed.size() > 2 ? Distance(closed.back(), closed.front()) : 0.0);
}

// The point at `fraction` of the open chain's length and the chain's direction there.
std::pair<PlanePoint, PlanePoint> PointAlong(const Polyline& chain, double fraction) {
    double left = fraction * PolylineLength(chain);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const double step = Distance(chain[i - 1], chain[i]);
        if (left <= step || i + 1 == chain.size())
            return {Along(chain[i - 1], chain[i], step > 0 ? std::min(1.0, left / step) : 0), chain[i]};
        left -= step;
    }
    return {chain.front(), chain.back()};
}

// The fractions along every line of `strip` of strake seam `seam` (0: the lower circle, strakes:
// the upper one) at its share of the pencil.
std::vector<double> Fractions(const FlatStrip& strip, const PieceCircles& piece, const std::vector<double>& shares,
                              int seam) {
    const int strakes = static_cast<int>(shares.size()) - 1;
    if (seam == 0) return std::vector<double>(strip.lines.size(), 0.0);
    if (seam == strakes) return std::vector<double>(strip.lines.size(), 1.0);
    return StrakeFractionsAt(strip, piece, shares[static_cast<std::size_t>(seam)], strakes);
}

// The index of the segment of the open chain holding the point at `fraction` of its length, and
// the fraction along that segment.
std::pair<std::size_t, double> SegmentAlong(const Polyline& chain, double fraction) {
    double left = fraction * PolylineLength(chain);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const double step = Distance(chain[i - 1], chain[i]);
        if (left <= step || i + 1 == chain.size()) return {i - 1, step > 0 ? std::min(1.0, left / step) : 0};
        left -= step;
    }
    return {0, 0};
}

}  // namespace

std::string PlateName(const CalcState& st, int number, int count, int piece, int pieces) {
    return PieceName(st) + (pieces > 1 ? " изделие " + std::to_string(piece) + " из " + std::to_string(pieces) : "") +
           " деталь " + std::to_string(number) + " из " + std::to_string(count);
}

std::string PieceMarkLabel(const std::string& label, int piece, int pieces) {
    return pieces > 1 ? std::to_string(piece) + "-" + label : label;
}

namespace {

// The point at `fraction` of the way along a line of the surface in space; the ends exactly, so
// that plates meeting at a circle or a strake seam share their points there bit for bit.
SpacePoint AlongLine(const SpaceLine& line, double fraction) {
    if (fraction == 0) return line.lower;
    if (fraction == 1) return line.upper;
    const auto at = [&](double a, double b) { return a + fraction * (b - a); };
    return {at(line.lower.x, line.upper.x), at(line.lower.y, line.upper.y), at(line.lower.z, line.upper.z)};
}

MatchMark Tick(PlanePoint at, PlanePoint inward, int number) {
    return {at, {at.x + kMatchTickMm * inward.x, at.y + kMatchTickMm * inward.y}, std::to_string(number)};
}

// A match mark on a strake seam of strakes whose joints differ: the point is given by the
// line of the whole circle's lines where its segment starts and the fraction to the next, so
// that the plate below and the one above put it at the same point of the piece.
struct SeamTick {
    std::size_t line = 0;  // in the whole circle's lines from the seam
    double along = 0;
    int number = 0;
};

// The plates of one division, each strake cut from its own strip, each plate handed to `keep`
// (which fits it on the sheet) as soon as it is made; the plates up to the first one `keep`
// refuses. shares: strakes + 1 pencil shares, 0 first and 1 last.
std::vector<CutPlate> MakePlates(const CalcState& st, const std::vector<JointedStrip>& ringStrips,
                                 const PieceCircles& piece, const Division& division,
                                 const std::vector<double>& shares, const FabricationSettings& settings,
                                 const std::function<bool(CutPlate&)>& keep, int onlyRing = -1) {
    const int rings = division.strakes;
    const int total = division.Plates();
    // One strip for every strake when their joints are the same.
    const bool sharedStrip = ringStrips.size() == 1;
    const auto stripOf = [&](int r) -> const JointedStrip& {
        return ringStrips[sharedStrip ? 0 : static_cast<std::size_t>(r)];
    };
    // fractions[r][m]: strake r's strip at its lower (m = 0) and upper (m = 1) seam.
    std::vector<std::array<std::vector<double>, 2>> fractions;
    for (int r = 0; r < rings; ++r) {
        const FlatStrip& strip = stripOf(r).strip;
        fractions.push_back({Fractions(strip, piece, shares, r), Fractions(strip, piece, shares, r + 1)});
    }
    const auto at = [&](int r, std::size_t line, int m) {
        const FlatStrip& strip = stripOf(r).strip;
        return Along(strip.lower[line], strip.upper[line],
                     fractions[static_cast<std::size_t>(r)][static_cast<std::size_t>(m)][line]);
    };
    const std::size_t round = ringStrips.front().strip.lines.size() - 1;
    // With joints that differ between strakes, the mark of each strake seam stretch stands a third
    // of the way along the top edge of the plate below, and the plate above that holds the same
    // point carries its twin.
    std::vector<std::vector<SeamTick>> ticksFromBelow(static_cast<std::size_t>(rings));
    if (!sharedStrip) {
        for (int r = 0; r + 1 < rings; ++r) {
            const JointedStrip& ring = stripOf(r);
            for (int c = 0; c < division.Around(r); ++c) {
                Polyline top;
                for (std::size_t i = ring.jointLines[static_cast<std::size_t>(c)];
                     i <= ring.jointLines[static_cast<std::size_t>(c) + 1]; ++i)
                    top.push_back(at(r, i, 1));
                const auto [segment, along] = SegmentAlong(top, kMatchMarkFraction);
                const std::size_t line = (ring.jointLines[static_cast<std::size_t>(c)] + segment + ring.firstLine) % round;
                ticksFromBelow[static_cast<std::size_t>(r) + 1].push_back(
                    {line, along, total + division.PlatesBelow(r) + c + 1});
            }
        }
    }
    const double halfKerf = settings.kerf / 2;
    std::vector<CutPlate> plates;
    for (int r = 0; r < rings; ++r) {
        if (onlyRing >= 0 && r != onlyRing) continue;
        const JointedStrip& ring = stripOf(r);
        const FlatStrip& strip = ring.strip;
        const std::vector<double>& lowerF = fractions[static_cast<std::size_t>(r)][0];
        const std::vector<double>& upperF = fractions[static_cast<std::size_t>(r)][1];
        const int columns = division.Around(r);
        const int below = division.PlatesBelow(r);
        for (int c = 0; c < columns; ++c) {
            const std::size_t a = ring.jointLines[static_cast<std::size_t>(c)];
            const std::size_t b = ring.jointLines[static_cast<std::size_t>(c) + 1];
            Polyline bottom, top;
            for (std::size_t i = a; i <= b; ++i) {
                bottom.push_back(at(r, i, 0));
                top.push_back(at(r, i, 1));
            }
            const Polyline topBack(top.rbegin(), top.rend());
            const std::vector<PlateEdge> edges{
                {bottom, r == 0 ? settings.allowanceLower : settings.allowanceJointStart,
                 r == 0 ? ProblemEdge::Lower : ProblemEdge::StrakeSeams},
                {{at(r, b, 0), at(r, b, 1)}, settings.allowanceJointEnd, ProblemEdge::Joints},
                {topBack, r + 1 == rings ? settings.allowanceUpper : settings.allowanceJointEnd,
                 r + 1 == rings ? ProblemEdge::Upper : ProblemEdge::StrakeSeams},
                {{at(r, a, 1), at(r, a, 0)}, settings.allowanceJointStart, ProblemEdge::Joints},
            };
            CutPlate plate;
            plate.column = c;
            plate.ring = r;
            plate.name = PlateName(st, below + c + 1, total);
            plate.bare = bottom;
            plate.bare.insert(plate.bare.end(), topBack.begin(), topBack.end());
            for (std::size_t i = a; i <= b; ++i) {
                plate.rolled.lower.push_back(AlongLine(strip.lines[i], lowerF[i]));
                plate.rolled.upper.push_back(AlongLine(strip.lines[i], upperF[i]));
            }

            // A plate must stay wider than what its joints take off or add on both sides.
            const double across = std::min(PolylineLength(bottom), PolylineLength(top));
            const double sides = std::abs(settings.allowanceJointStart) + std::abs(settings.allowanceJointEnd) + settings.kerf;
            if (across <= sides)
                throw FabricationError({ProblemKind::PlateTooNarrow, ProblemEdge::Joints, columns, across, sides});
            double tall = INFINITY;
            for (std::size_t i = a; i <= b; ++i) tall = std::min(tall, Distance(at(r, i, 0), at(r, i, 1)));
            const double ends = std::abs(edges[0].allowance) + std::abs(edges[2].allowance) + settings.kerf;
            if (tall <= ends)
                throw FabricationError({ProblemKind::PlateTooLow, ProblemEdge::None, rings, tall, ends});
            for (const PlateEdge& edge : edges) CheckEdgeCrossing(edge, edge.allowance + halfKerf);

            plate.outline = CutContour(plate.bare, edges, settings.kerf, below + c + 1);
            plate.area = geo::bg::area(geo::ToPolygon(plate.outline));
            plate.hull = ConvexHullOf(plate.outline);
            plate.blank = BlankRectangleOfHull(plate.hull);

            if (total > 1) {
                // Ruling joints are numbered strake by strake going round from each strake's
                // first joint (joint 1 of a strake is the seam when its joints start there);
                // strake seams follow, by the plate below them.
                const double third = lowerF[a] + kMatchMarkFraction * (upperF[a] - lowerF[a]);
                const PlanePoint left = Along(strip.lower[a], strip.upper[a], third);
                plate.marks.push_back(Tick(left, LeftNormal(at(r, a, 1), at(r, a, 0)), below + c + 1));
                const double thirdB = lowerF[b] + kMatchMarkFraction * (upperF[b] - lowerF[b]);
                const PlanePoint right = Along(strip.lower[b], strip.upper[b], thirdB);
                plate.marks.push_back(Tick(right, LeftNormal(at(r, b, 0), at(r, b, 1)), below + (c + 1) % columns + 1));
                if (sharedStrip) {
                    const int seams = total;
                    if (r > 0) {
                        const auto [p, next] = PointAlong(bottom, kMatchMarkFraction);
                        plate.marks.push_back(Tick(p, LeftNormal(p, next), seams + (r - 1) * columns + c + 1));
                    }
                    if (r + 1 < rings) {
                        const auto [p, next] = PointAlong(top, kMatchMarkFraction);
                        const PlanePoint out = LeftNormal(p, next);
                        plate.marks.push_back(Tick(p, {-out.x, -out.y}, seams + r * columns + c + 1));
                    }
                } else {
                    if (r > 0) {
                        for (const SeamTick& tick : ticksFromBelow[static_cast<std::size_t>(r)]) {
                            const std::size_t i = (tick.line + round - ring.firstLine) % round;
                            if (i < a || i >= b) continue;
                            const PlanePoint p = Along(at(r, i, 0), at(r, i + 1, 0), tick.along);
                            plate.marks.push_back(Tick(p, LeftNormal(at(r, i, 0), at(r, i + 1, 0)), tick.number));
                        }
                    }
                    if (r + 1 < rings) {
                        const auto [segment, along] = SegmentAlong(top, kMatchMarkFraction);
                        const PlanePoint p = Along(top[segment], top[segment + 1], along);
                        const PlanePoint out = LeftNormal(top[segment], top[segment + 1]);
                        plate.marks.push_back(Tick(p, {-out.x, -out.y}, total + below + c + 1));
                    }
                }
            }
            const bool kept = keep(plate);
            plates.push_back(std::move(plate));
            if (!kept) return plates;
        }
    }
    return plates;
}

}  // namespace

double DefaultJointOffset(double S) { return std::max(kMinDefaultJointOffsetMm, kJointOffsetPerThickness * S); }

double JointOffsetOf(const CalcState& st, const FabricationSettings& s) {
    return s.jointOffset.value_or(DefaultJointOffset(st.S));
}

std::vector<double> StrakeHeightsOf(const CalcState& st, const Division& division) {
    const PieceCircles piece(st);
    std::vector<double> heights;
    for (int m = 1; m < division.strakes; ++m)
        heights.push_back(HeightOfShare(piece, division.shares.empty() ? static_cast<double>(m) / division.strakes
                                                                       : division.shares[static_cast<std::size_t>(m) - 1]));
    return heights;
}

Prices PricesOf(const FabricationSettings& s, double S) {
    Prices p;
    p.steelPerKg = s.steelPrice.value_or(kDefaultSteelPricePerKg);
    p.weldPerMetre = s.weldPrice.value_or(kDefaultWeldPricePerMetrePerMm * S);
    p.cutPerMetre = s.cutPrice.value_or(kDefaultCutPricePerMetrePerMm * S);
    p.defaults = !s.steelPrice && !s.weldPrice && !s.cutPrice;
    return p;
}

SeamLengths LengthsOf(const Fabrication& fabrication) {
    SeamLengths lengths;
    for (const CutPlate& plate : fabrication.plates) {
        lengths.cut += Perimeter(plate.outline);
        // The bare plate is its lower edge (n points from its first joint) and its upper edge
        // back: its two joint edges close it. Every joint is shared by two plates (by the one
        // plate's two ends when it is the only one around), so each is counted half from each
        // side; a strake seam is counted once, as the lower edge of the plate above it.
        const Polyline& bare = plate.bare;
        const std::size_t n = bare.size() / 2;
        if (n < 2) continue;
        lengths.weld += (Distance(bare[n - 1], bare[n]) + Distance(bare.back(), bare.front())) / 2;
        if (plate.ring > 0) lengths.weld += PolylineLength(Polyline(bare.begin(), bare.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    return lengths;
}

bool JointsGiven(const FabricationSettings& s) {
    return s.joints || !s.jointAnglesDegrees.empty() || !s.platesPerStrake.empty() || !s.jointAnglesByStrake.empty();
}

std::optional<int> StrakesOf(const FabricationSettings& s) {
    if (s.strakes) return s.strakes;
    if (!s.platesPerStrake.empty()) return static_cast<int>(s.platesPerStrake.size());
    if (!s.jointAnglesByStrake.empty()) return static_cast<int>(s.jointAnglesByStrake.size());
    if (!s.strakeHeightsMm.empty()) return static_cast<int>(s.strakeHeightsMm.size()) + 1;
    return std::nullopt;
}

std::string AroundText(const Division& division) {
    std::string text;
    for (int r = 0; r < (division.Uniform() ? 1 : division.strakes); ++r)
        text += (r > 0 ? "," : "") + std::to_string(division.Around(r));
    return text;
}

std::optional<FabricationProblem> CheckSettings(const FabricationSettings& s) {
    using K = ProblemKind;
    if (auto problem = CheckAllowance(s.allowanceLower, ProblemEdge::Lower)) return problem;
    if (auto problem = CheckAllowance(s.allowanceUpper, ProblemEdge::Upper)) return problem;
    if (auto problem = CheckAllowance(s.allowanceJointStart, ProblemEdge::JointStart)) return problem;
    if (auto problem = CheckAllowance(s.allowanceJointEnd, ProblemEdge::JointEnd)) return problem;
    const auto problem = [](K kind, double value, double limit) {
        return FabricationProblem{kind, ProblemEdge::None, 0, value, limit};
    };
    if (!std::isfinite(s.kerf) || s.kerf < 0 || s.kerf > kMaxKerfMm) return problem(K::KerfRange, s.kerf, kMaxKerfMm);
    if (!std::isfinite(s.seamAngleDegrees) || std::abs(s.seamAngleDegrees) > kMaxAngleDegrees)
        return problem(K::SeamAngleRange, s.seamAngleDegrees, kMaxAngleDegrees);
    const int forms = (s.joints ? 1 : 0) + (s.jointAnglesDegrees.empty() ? 0 : 1) + (s.platesPerStrake.empty() ? 0 : 1) +
                      (s.jointAnglesByStrake.empty() ? 0 : 1);
    if (forms > 1) return problem(K::JointsAndAngles, 0, 0);
    if (s.joints && (*s.joints < 1 || *s.joints > kMaxJoints)) return problem(K::JointsRange, *s.joints, kMaxJoints);
    if (s.jointAnglesDegrees.size() + 1 > static_cast<std::size_t>(kMaxJoints))
        return problem(K::TooManyJointAngles, static_cast<double>(s.jointAnglesDegrees.size()), kMaxJoints - 1);
    std::vector<double> around{0};
    for (const double degrees : s.jointAnglesDegrees) {
        if (!std::isfinite(degrees) || std::abs(degrees) > kMaxAngleDegrees)
            return problem(K::JointAngleRange, degrees, kMaxAngleDegrees);
        around.push_back(AngleAfter(degrees * kDegree, s.seamAngleDegrees * kDegree) / kDegree);
    }
    std::sort(around.begin(), around.end());
    around.push_back(360);
    for (std::size_t i = 1; i < around.size(); ++i)
        if (around[i] - around[i - 1] < kMinJointGapDegrees)
            return problem(K::JointsTooClose, around[i] - around[i - 1], kMinJointGapDegrees);
    if (s.strakes && (*s.strakes < 1 || *s.strakes > kMaxStrakes)) return problem(K::StrakesRange, *s.strakes, kMaxStrakes);
    const std::size_t listed = std::max(s.platesPerStrake.size(), s.jointAnglesByStrake.size());
    if (listed > static_cast<std::size_t>(kMaxStrakes)) return problem(K::StrakesRange, static_cast<double>(listed), kMaxStrakes);
    for (const int n : s.platesPerStrake)
        if (n < 1 || n > kMaxJoints) return problem(K::JointsRange, n, kMaxJoints);
    for (const std::vector<double>& ring : s.jointAnglesByStrake) {
        if (ring.empty() || ring.size() > static_cast<std::size_t>(kMaxJoints))
            return problem(K::JointsRange, static_cast<double>(ring.size()), kMaxJoints);
        std::vector<double> round;
        for (const double degrees : ring) {
            if (!std::isfinite(degrees) || std::abs(degrees) > kMaxAngleDegrees)
                return problem(K::JointAngleRange, degrees, kMaxAngleDegrees);
            round.push_back(AngleAfter(degrees * kDegree, s.seamAngleDegrees * kDegree) / kDegree);
        }
        std::sort(round.begin(), round.end());
        round.push_back(round.front() + 360);
        for (std::size_t i = 1; round.size() > 2 && i < round.size(); ++i)
            if (round[i] - round[i - 1] < kMinJointGapDegrees)
                return problem(K::JointsTooClose, round[i] - round[i - 1], kMinJointGapDegrees);
    }
    if (s.strakes && listed > 0 && static_cast<int>(listed) != *s.strakes) {
        FabricationProblem p = problem(K::StrakeCountMismatch, static_cast<double>(listed), 0);
        p.count = *s.strakes;
        return p;
    }
    if (!s.strakeHeightsMm.empty()) {
        const int strakes = StrakesOf(s).value_or(0);
        if (strakes != static_cast<int>(s.strakeHeightsMm.size()) + 1) {
            FabricationProblem p = problem(K::StrakeHeightsCount, static_cast<double>(s.strakeHeightsMm.size()), 0);
            p.count = strakes;
            return p;
        }
        double last = 0;
        for (const double h : s.strakeHeightsMm) {
            if (!std::isfinite(h) || h <= last) return problem(K::StrakeHeightsOrder, h, last);
            last = h;
        }
    }
    for (const std::optional<double>& price : {s.steelPrice, s.weldPrice, s.cutPrice})
        if (price && (!std::isfinite(*price) || *price < 0 || *price > kMaxPrice))
            return problem(K::PriceRange, *price, kMaxPrice);
    if (s.choiceSeconds && (!std::isfinite(*s.choiceSeconds) || *s.choiceSeconds <= 0 ||
                            *s.choiceSeconds > kMaxChoiceSeconds))
        return problem(K::ChoiceTimeRange, *s.choiceSeconds, kMaxChoiceSeconds);
    if (s.jointOffset && (!std::isfinite(*s.jointOffset) || *s.jointOffset < 0 || *s.jointOffset > kMaxJointOffsetMm))
        return problem(K::JointOffsetRange, *s.jointOffset, kMaxJointOffsetMm);
    if (s.sheet) {
        const StockSheet& sheet = *s.sheet;
        if (!std::isfinite(sheet.width) || !std::isfinite(sheet.height) || sheet.width <= 0 || sheet.height <= 0 ||
            sheet.width > kMaxSheetMm || sheet.height > kMaxSheetMm)
            return problem(K::SheetRange, std::max(sheet.width, sheet.height), kMaxSheetMm);
        if (!std::isfinite(s.sheetGap) || s.sheetGap < 0) return problem(K::SheetGapNegative, s.sheetGap, 0);
        if (2 * s.sheetGap >= std::min(sheet.width, sheet.height))
            return problem(K::SheetGapTooLarge, s.sheetGap, std::min(sheet.width, sheet.height) / 2);
    }
    if (s.plateGap && (!std::isfinite(*s.plateGap) || *s.plateGap < 0 || *s.plateGap > kMaxPlateGapMm))
        return problem(K::PlateGapRange, *s.plateGap, kMaxPlateGapMm);
    if (s.quantity < 1 || s.quantity > kMaxQuantity) return problem(K::QuantityRange, s.quantity, kMaxQuantity);
    if (s.quantity > 1 && !s.sheet) return problem(K::QuantityWithoutSheet, s.quantity, 0);
    for (const StockItem& item : s.stock) {
        const StockSheet& sheet = item.size;
        if (!std::isfinite(sheet.width) || !std::isfinite(sheet.height) || sheet.width <= 0 || sheet.height <= 0 ||
            sheet.width > kMaxSheetMm || sheet.height > kMaxSheetMm)
            return problem(K::SheetRange, std::max(sheet.width, sheet.height), kMaxSheetMm);
        if (item.count < 1 || item.count > kMaxStockCount) return problem(K::StockCountRange, item.count, kMaxStockCount);
        if (std::isfinite(s.sheetGap) && 2 * s.sheetGap >= std::min(sheet.width, sheet.height))
            return problem(K::StockSheetTooSmall, std::min(sheet.width, sheet.height), 2 * s.sheetGap);
    }
    if (!s.stock.empty() && !s.sheet) return problem(K::StockWithoutSheet, 0, 0);
    return std::nullopt;
}

std::optional<std::string> Validate(const FabricationSettings& settings) {
    if (const auto problem = CheckSettings(settings)) return Describe(*problem);
    return std::nullopt;
}

namespace {

// Each strake's joints (lower-circle angles, radians) going round from its first. The user's
// own angles where given for this division; else equal angles, each strake turned against the
// one below so that their joints lie as far apart as they can (half a plate when the counts are
// equal), unless the offset asked for is 0, which keeps every strake's first joint at the seam.
std::vector<std::vector<double>> RingJoints(const FabricationSettings& settings, const Division& division,
                                            double seam, double offset) {
    std::vector<std::vector<double>> rings;
    const auto sortedFromSeam = [&](std::vector<double> angles) {
        std::sort(angles.begin(), angles.end(),
                  [&](double x, double y) { return AngleAfter(x, seam) < AngleAfter(y, seam); });
        return angles;
    };
    if (static_cast<int>(settings.jointAnglesByStrake.size()) == division.strakes) {
        for (const std::vector<double>& ring : settings.jointAnglesByStrake) {
            std::vector<double> angles;
            for (const double degrees : ring) angles.push_back(degrees * kDegree);
            rings.push_back(sortedFromSeam(angles));
        }
        return rings;
    }
    const int given = static_cast<int>(settings.jointAnglesDegrees.size()) + 1;
    bool ownAngles = !settings.jointAnglesDegrees.empty();
    for (int r = 0; ownAngles && r < division.strakes; ++r) ownAngles = division.Around(r) == given;
    if (ownAngles) {
        std::vector<double> angles{seam};
        for (const double degrees : settings.jointAnglesDegrees) angles.push_back(degrees * kDegree);
        return std::vector<std::vector<double>>(static_cast<std::size_t>(division.strakes), sortedFromSeam(angles));
    }
    double turn = 0;
    for (int r = 0; r < division.strakes; ++r) {
        const int n = division.Around(r);
        const double pitch = 2 * kPi / n;
        if (r > 0 && offset > 0) {
            const int below = division.Around(r - 1);
            if (below == n) {
                turn = std::fmod(turn + pitch / 2, pitch);
            } else {
                // The turn whose nearest joint below is farthest, over steps fine enough that
                // the best lies within 1/2 degree of the one found.
                const std::vector<double>& lower = rings.back();
                double bestGap = -1;
                constexpr int kTurnSteps = 720;
                for (int k = 0; k < kTurnSteps; ++k) {
                    const double t = pitch * k / kTurnSteps;
                    // The joints of this strake repeat every pitch, which divides the turn: the
                    // nearest to a joint below lies within half a pitch of it.
                    double gap = INFINITY;
                    for (const double q : lower) gap = std::min(gap, std::abs(std::remainder(seam + t - q, pitch)));
                    if (gap > bestGap + 1e-12) {
                        bestGap = gap;
                        turn = t;
                    }
                }
            }
        }
        std::vector<double> angles;
        // 2 pi k / n, not k times the pitch: the same last bits as the lines of the one strip.
        for (int j = 0; j < n; ++j) angles.push_back(seam + turn + 2 * kPi * j / n);
        rings.push_back(angles);
    }
    return rings;
}

// The least distance between joints of strakes r - 1 and r where they meet strake seam r, on
// the rolled piece. The straight distance between the points, which the length along the seam
// curve exceeds by a hair on a plate's width, so that a division passing it keeps the offset.
double JointDistanceAtSeam(const JointedStrip& below, const JointedStrip& above, const PieceCircles& piece,
                           double share, int strakes) {
    const auto points = [&](const JointedStrip& ring) {
        std::vector<SpacePoint> at;
        for (std::size_t k = 0; k + 1 < ring.jointLines.size(); ++k) {
            const SpaceLine& line = ring.strip.lines[ring.jointLines[k]];
            at.push_back(AlongLine(line, StrakeFraction(line, piece, share, strakes)));
        }
        return at;
    };
    double least = INFINITY;
    for (const SpacePoint& p : points(below))
        for (const SpacePoint& q : points(above)) least = std::min(least, Distance(p, q));
    return least;
}

}  // namespace

namespace {

enum class GivenDivision { FindFitting, OnlyIfFitting, UpToFirstMisfit };

// With onlyStrake, only that strake's plates are made (a search asking whether it fits, the
// strakes below it known to).
std::optional<Fabrication> Fabricate(const CalcState& st, const LineDeveloper& develop, int halfCount,
                                     const FabricationSettings& settings, GivenDivision mode, int onlyStrake = -1,
                                     StripCache* cache = nullptr) {
    if (const auto problem = CheckSettings(settings)) throw FabricationError(*problem);
    const PieceCircles piece(st);
    const double seam = settings.seamAngleDegrees * kDegree;
    const double offset = JointOffsetOf(st, settings);
    const bool jointsGiven = JointsGiven(settings);
    const std::optional<int> strakesGiven = StrakesOf(settings);
    // The given division: a count for every strake, or the strake lists' own.
    Division givenDivision;
    givenDivision.strakes = strakesGiven.value_or(1);
    givenDivision.joints = settings.jointAnglesDegrees.empty() ? settings.joints.value_or(1)
                                                              : static_cast<int>(settings.jointAnglesDegrees.size()) + 1;
    if (!settings.platesPerStrake.empty()) givenDivision.around = settings.platesPerStrake;
    for (const std::vector<double>& ring : settings.jointAnglesByStrake)
        givenDivision.around.push_back(static_cast<int>(ring.size()));
    if (!givenDivision.around.empty()) {
        givenDivision.joints = *std::max_element(givenDivision.around.begin(), givenDivision.around.end());
        if (std::all_of(givenDivision.around.begin(), givenDivision.around.end(),
                        [&](int n) { return n == givenDivision.around.front(); }) &&
            settings.jointAnglesByStrake.empty())
            givenDivision.around.clear();
    }
    // The strake seams' shares from the heights given along the line 6-A6.
    std::vector<double> heightShares;
    if (!settings.strakeHeightsMm.empty()) {
        const SpaceLine line = SeamLine(piece);
        const double length = Distance(line.lower, line.upper);
        for (const double h : settings.strakeHeightsMm) {
            if (!(h < length)) throw FabricationError({ProblemKind::StrakeHeightRange, ProblemEdge::None, 0, h, length});
            heightShares.push_back(ShareAtHeight(piece, h));
        }
    }

    // A search only asks whether every plate fits: it stops at the first that does not, and the
    // division is then built again whole only if it is the one returned.
    const auto build = [&](Division division, bool search) {
        Fabrication f;
        if (division.shares.empty()) division.shares = heightShares;
        f.division = division;
        std::vector<double> shares{0};
        for (int m = 1; m < division.strakes; ++m)
            shares.push_back(division.shares.empty() ? static_cast<double>(m) / division.strakes
                                                     : division.shares[static_cast<std::size_t>(m) - 1]);
        shares.push_back(1);
        const std::vector<std::vector<double>> joints = RingJoints(settings, division, seam, offset);
        const bool alike = std::all_of(joints.begin(), joints.end(), [&](const std::vector<double>& ring) {
            return ring == joints.front();
        });
        const bool cached =
            cache && cache->valid && cache->halfCount == halfCount && cache->seam == seam && cache->joints == joints;
        if (cached) {
            f.rings = cache->rings;
            f.developed = cache->developed;
        } else if (alike && joints.front().front() == seam) {
            // Every strake the same joints from the seam: one strip, laid as the window lays it.
            f.developed = DevelopWithJoints(develop, halfCount, seam,
                                            std::vector<double>(joints.front().begin() + 1, joints.front().end()));
            f.rings.assign(1, f.developed);
        } else {
            f.rings = DevelopRings(develop, halfCount, seam, joints);
            f.developed = f.rings.front();
        }
        if (cache && !cached) *cache = StripCache{true, halfCount, seam, joints, f.rings, f.developed};
        if (offset > 0)
            for (int m = 1; m < division.strakes; ++m) {
                const JointedStrip& below = f.rings[f.rings.size() == 1 ? 0 : static_cast<std::size_t>(m) - 1];
                const JointedStrip& above = f.rings[f.rings.size() == 1 ? 0 : static_cast<std::size_t>(m)];
                const double apart =
                    JointDistanceAtSeam(below, above, piece, shares[static_cast<std::size_t>(m)], division.strakes);
                if (apart < offset)
                    throw FabricationError({ProblemKind::CrossJoints, ProblemEdge::StrakeSeams, m, apart, offset});
            }
        f.plates = MakePlates(st, f.rings, piece, division, shares, settings, [&](CutPlate& plate) {
            if (!settings.sheet) return true;
            plate.fit = FitHullOnSheet(plate.hull, *settings.sheet, settings.sheetGap);
            return plate.fit->fits || !search;
        }, search ? onlyStrake : -1);
        if (f.rings.size() == 1) f.rings.assign(static_cast<std::size_t>(division.strakes), f.developed);
        f.settings = settings;
        double plateArea = 0, blankArea = 0;
        for (CutPlate& plate : f.plates) {
            if (plate.fit) f.allFit = f.allFit && plate.fit->fits;
            plateArea += plate.area;
            blankArea += plate.blank.Area();
        }
        f.blankUse = plateArea / blankArea;
        if (settings.sheet)
            f.steelUse = plateArea / (static_cast<double>(f.plates.size()) * settings.sheet->width * settings.sheet->height);
        return f;
    };
    // Every division that may be tried, fewest plates first, more joints before more strakes.
    const auto candidates = [&](bool keepJoints, bool keepStrakes) {
        std::vector<Division> list;
        if (keepJoints && !givenDivision.Uniform()) {
            list.push_back(givenDivision);
            return list;
        }
        for (int s = 1; s <= kChoiceMaxStrakes; ++s)
            for (int j = 1; j <= kChoiceMaxJoints; ++j)
                if ((!keepJoints || j == givenDivision.joints) && (!keepStrakes || s == givenDivision.strakes))
                    list.push_back({j, s});
        if (list.empty() && keepStrakes) {  // more strakes than a choice tries
            for (int j = 1; j <= kChoiceMaxJoints; ++j)
                if (!keepJoints || j == givenDivision.joints) list.push_back({j, givenDivision.strakes});
        }
        if (list.empty()) list.push_back(givenDivision);
        std::stable_sort(list.begin(), list.end(), [](const Division& a, const Division& b) { return a.Plates() < b.Plates(); });
        return list;
    };
    // The first division that fits; else the last one the piece can take, with allFit false. A
    // division the piece cannot take (too narrow for its allowances, strake planes through
    // the piece, joints of neighbouring strakes too close) is passed over.
    const auto firstFitting = [&](const std::vector<Division>& list) -> std::optional<Fabrication> {
        std::vector<Division> taken;
        for (const Division& division : list) {
            try {
                Fabrication f = build(division, true);
                if (f.allFit) return f;
            } catch (const FabricationError&) {
                continue;
            }
            taken.push_back(division);
        }
        // A search stops at the first plate that does not fit, so a later plate of a division
        // may still be one the piece cannot take.
        for (auto division = taken.rbegin(); division != taken.rend(); ++division) {
            try {
                return build(*division, false);
            } catch (const FabricationError&) {
            }
        }
        return std::nullopt;
    };

    if (mode == GivenDivision::OnlyIfFitting || mode == GivenDivision::UpToFirstMisfit) {
        if (!settings.sheet || !jointsGiven || !strakesGiven)
            throw std::invalid_argument("only a division given whole fits a sheet or not");
        Fabrication f = build(givenDivision, true);
        if (!f.allFit && mode == GivenDivision::OnlyIfFitting) return std::nullopt;
        return f;
    }
    if (!settings.sheet || (jointsGiven && strakesGiven)) {
        Fabrication f = build(givenDivision, false);
        if (!f.allFit) {
            for (const Division& division : candidates(false, false)) {
                try {
                    if (build(division, true).allFit) {
                        f.smallestFitting = division;
                        break;
                    }
                } catch (const FabricationError&) {
                }
            }
        }
        return f;
    }
    const std::vector<Division> list = candidates(jointsGiven, strakesGiven.has_value());
    std::optional<Fabrication> chosen = firstFitting(list);
    if (!chosen) return build(list.back(), false);  // throws the piece's own problem
    return *chosen;
}

}  // namespace

Fabrication MakeFabrication(const CalcState& st, const LineDeveloper& develop, int halfCount,
                            const FabricationSettings& settings) {
    return *Fabricate(st, develop, halfCount, settings, GivenDivision::FindFitting);
}

std::optional<Fabrication> FittingFabrication(const CalcState& st, const LineDeveloper& develop, int halfCount,
                                              const FabricationSettings& settings, StripCache* cache) {
    return Fabricate(st, develop, halfCount, settings, GivenDivision::OnlyIfFitting, -1, cache);
}

int StrakesFitting(const CalcState& st, const LineDeveloper& develop, int halfCount,
                   const FabricationSettings& settings, StripCache* cache) {
    const Fabrication f = *Fabricate(st, develop, halfCount, settings, GivenDivision::UpToFirstMisfit, -1, cache);
    // Plates are made strake by strake from the bottom, and the search stops at the first that
    // does not fit: the strakes below its own all fit.
    return f.allFit ? f.division.strakes : f.plates.back().ring;
}

bool StrakeFits(const CalcState& st, const LineDeveloper& develop, int halfCount, const FabricationSettings& settings,
                int strake, StripCache* cache) {
    return Fabricate(st, develop, halfCount, settings, GivenDivision::UpToFirstMisfit, strake, cache)->allFit;
}

std::string PieceName(const CalcState& st) {
    return "Dn" + ShortestText(st.Dn) + " Dv" + ShortestText(st.Dv) + " H" + ShortestText(st.H);
}

}  // namespace zem
