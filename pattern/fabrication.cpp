#include "pattern/fabrication.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "calc/number_text.h"
#include "pattern/allowances.h"
#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

constexpr double kPi = std::numbers::pi;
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

// The angle in [0, 2 pi) by which `angle` lies past `from`, going round counterclockwise.
double AngleAfter(double angle, double from) {
    double d = std::fmod(angle - from, 2 * kPi);
    if (d < 0) d += 2 * kPi;
    return d;
}

std::optional<FabricationProblem> CheckAllowance(double value, ProblemEdge edge) {
    if (!std::isfinite(value) || std::abs(value) > kMaxAllowanceMm)
        return FabricationProblem{ProblemKind::AllowanceRange, edge, 0, value, kMaxAllowanceMm};
    return std::nullopt;
}

PlanePoint LeftNormal(PlanePoint from, PlanePoint to) {
    const double length = Distance(from, to);
    return {-(to.y - from.y) / length, (to.x - from.x) / length};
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

std::vector<double> Fractions(const JointedStrip& developed, const PieceCircles& piece, int seam, int strakes) {
    if (seam == 0) return std::vector<double>(developed.strip.lines.size(), 0.0);
    if (seam == strakes) return std::vector<double>(developed.strip.lines.size(), 1.0);
    return StrakeFractions(developed.strip, piece, seam, strakes);
}

std::string PlateName(const CalcState& st, int number, int count) {
    return PieceName(st) + " лист " + std::to_string(number) + " из " + std::to_string(count);
}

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

// The plates of one division of the developed strip, each handed to `keep` (which fits it on
// the sheet) as soon as it is made; the plates up to the first one `keep` refuses.
std::vector<CutPlate> MakePlates(const CalcState& st, const JointedStrip& developed, const PieceCircles& piece,
                                 Division division, const FabricationSettings& settings,
                                 const std::function<bool(CutPlate&)>& keep) {
    const FlatStrip& strip = developed.strip;
    const int columns = division.joints;
    const int rings = division.strakes;
    std::vector<std::vector<double>> fractions;
    for (int m = 0; m <= rings; ++m) fractions.push_back(Fractions(developed, piece, m, rings));
    const auto at = [&](std::size_t line, int m) {
        return Along(strip.lower[line], strip.upper[line], fractions[static_cast<std::size_t>(m)][line]);
    };
    const double halfKerf = settings.kerf / 2;
    std::vector<CutPlate> plates;
    for (int r = 0; r < rings; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::size_t a = developed.jointLines[static_cast<std::size_t>(c)];
            const std::size_t b = developed.jointLines[static_cast<std::size_t>(c) + 1];
            Polyline bottom, top;
            for (std::size_t i = a; i <= b; ++i) {
                bottom.push_back(at(i, r));
                top.push_back(at(i, r + 1));
            }
            const Polyline topBack(top.rbegin(), top.rend());
            const std::vector<PlateEdge> edges{
                {bottom, r == 0 ? settings.allowanceLower : settings.allowanceJointStart,
                 r == 0 ? ProblemEdge::Lower : ProblemEdge::StrakeSeams},
                {{at(b, r), at(b, r + 1)}, settings.allowanceJointEnd, ProblemEdge::Joints},
                {topBack, r + 1 == rings ? settings.allowanceUpper : settings.allowanceJointEnd,
                 r + 1 == rings ? ProblemEdge::Upper : ProblemEdge::StrakeSeams},
                {{at(a, r + 1), at(a, r)}, settings.allowanceJointStart, ProblemEdge::Joints},
            };
            CutPlate plate;
            plate.column = c;
            plate.ring = r;
            plate.name = PlateName(st, r * columns + c + 1, columns * rings);
            plate.bare = bottom;
            plate.bare.insert(plate.bare.end(), topBack.begin(), topBack.end());
            for (std::size_t i = a; i <= b; ++i) {
                plate.rolled.lower.push_back(AlongLine(strip.lines[i], fractions[static_cast<std::size_t>(r)][i]));
                plate.rolled.upper.push_back(AlongLine(strip.lines[i], fractions[static_cast<std::size_t>(r) + 1][i]));
            }

            // A plate must stay wider than what its joints take off or add on both sides.
            const double across = std::min(PolylineLength(bottom), PolylineLength(top));
            const double sides = std::abs(settings.allowanceJointStart) + std::abs(settings.allowanceJointEnd) + settings.kerf;
            if (across <= sides)
                throw FabricationError({ProblemKind::PlateTooNarrow, ProblemEdge::Joints, columns, across, sides});
            double tall = INFINITY;
            for (std::size_t i = a; i <= b; ++i) tall = std::min(tall, Distance(at(i, r), at(i, r + 1)));
            const double ends = std::abs(edges[0].allowance) + std::abs(edges[2].allowance) + settings.kerf;
            if (tall <= ends)
                throw FabricationError({ProblemKind::PlateTooLow, ProblemEdge::None, rings, tall, ends});
            for (const PlateEdge& edge : edges) CheckEdgeCrossing(edge, edge.allowance + halfKerf);

            plate.outline = CutContour(plate.bare, edges, settings.kerf, r * columns + c + 1);
            plate.area = geo::bg::area(geo::ToPolygon(plate.outline));
            plate.blank = BlankRectangle(plate.outline);

            if (columns * rings > 1) {
                // Ruling joints are numbered ring by ring going round from the seam (joint 1 of a
                // ring is its piece of the seam); strake seams follow, column by column.
                const double third = fractions[static_cast<std::size_t>(r)][a] +
                                     kMatchMarkFraction * (fractions[static_cast<std::size_t>(r) + 1][a] - fractions[static_cast<std::size_t>(r)][a]);
                const PlanePoint left = Along(strip.lower[a], strip.upper[a], third);
                plate.marks.push_back(Tick(left, LeftNormal(at(a, r + 1), at(a, r)), r * columns + c + 1));
                const double thirdB = fractions[static_cast<std::size_t>(r)][b] +
                                      kMatchMarkFraction * (fractions[static_cast<std::size_t>(r) + 1][b] - fractions[static_cast<std::size_t>(r)][b]);
                const PlanePoint right = Along(strip.lower[b], strip.upper[b], thirdB);
                plate.marks.push_back(Tick(right, LeftNormal(at(b, r), at(b, r + 1)), r * columns + (c + 1) % columns + 1));
                const int seams = columns * rings;
                if (r > 0) {
                    const auto [p, next] = PointAlong(bottom, kMatchMarkFraction);
                    plate.marks.push_back(Tick(p, LeftNormal(p, next), seams + (r - 1) * columns + c + 1));
                }
                if (r + 1 < rings) {
                    const auto [p, next] = PointAlong(top, kMatchMarkFraction);
                    const PlanePoint out = LeftNormal(p, next);
                    plate.marks.push_back(Tick(p, {-out.x, -out.y}, seams + r * columns + c + 1));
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
    if (s.joints && !s.jointAnglesDegrees.empty()) return problem(K::JointsAndAngles, 0, 0);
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
    return std::nullopt;
}

std::optional<std::string> Validate(const FabricationSettings& settings) {
    if (const auto problem = CheckSettings(settings)) return Describe(*problem);
    return std::nullopt;
}

Fabrication MakeFabrication(const CalcState& st, const LineDeveloper& develop, int halfCount,
                            const FabricationSettings& settings) {
    if (const auto problem = CheckSettings(settings)) throw FabricationError(*problem);
    const PieceCircles piece(st);
    const double seam = settings.seamAngleDegrees * kDegree;
    const bool jointsGiven = settings.joints || !settings.jointAnglesDegrees.empty();
    const int givenJoints = settings.jointAnglesDegrees.empty() ? settings.joints.value_or(1)
                                                               : static_cast<int>(settings.jointAnglesDegrees.size()) + 1;

    // A search only asks whether every plate fits: it stops at the first that does not, and the
    // division is then built again whole only if it is the one returned.
    const auto build = [&](Division division, bool search) {
        Fabrication f;
        f.division = division;
        f.developed = DevelopWithJoints(develop, halfCount, seam, JointAngles(settings, division.joints, seam));
        f.plates = MakePlates(st, f.developed, piece, division, settings, [&](CutPlate& plate) {
            if (!settings.sheet) return true;
            plate.fit = FitOnSheet(plate.outline, *settings.sheet, settings.sheetGap);
            return plate.fit->fits || !search;
        });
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
        for (int s = 1; s <= kMaxStrakes; ++s)
            for (int j = 1; j <= kMaxJoints; ++j)
                if ((!keepJoints || j == givenJoints) && (!keepStrakes || s == settings.strakes.value_or(1)))
                    list.push_back({j, s});
        std::stable_sort(list.begin(), list.end(), [](Division a, Division b) { return a.Plates() < b.Plates(); });
        return list;
    };
    // The first division that fits; else the last one the piece can take, with allFit false. A
    // division the piece cannot take (too narrow for its allowances, strake planes through
    // the piece) is passed over.
    const auto firstFitting = [&](const std::vector<Division>& list) -> std::optional<Fabrication> {
        std::vector<Division> taken;
        for (const Division division : list) {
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

    if (!settings.sheet || (jointsGiven && settings.strakes))
        {
        Fabrication f = build({givenJoints, settings.strakes.value_or(1)}, false);
        if (!f.allFit) {
            for (const Division division : candidates(false, false)) {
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
    const std::vector<Division> list = candidates(jointsGiven, settings.strakes.has_value());
    std::optional<Fabrication> chosen = firstFitting(list);
    if (!chosen) return build(list.back(), false);  // throws the piece's own problem
    return *chosen;
}

std::string PieceName(const CalcState& st) {
    return "Dn" + ShortestText(st.Dn) + " Dv" + ShortestText(st.Dv) + " H" + ShortestText(st.H);
}

}  // namespace zem
