// Cut contours are clean: every plate's outline is a simple polygon running counterclockwise,
// without repeated points, zero-length edges or spikes, whatever the allowances and kerf; and
// where two moved edges meet, the corner is where their moved lines cross.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calc/inputs.h"
#include "calc/plane.h"
#include "pattern/fabrication.h"
#include "pattern/geometry_adapter.h"
#include "pattern/pattern.h"
#include "test_support.h"

namespace zem {
namespace {


// What is wrong with a cut contour, or nothing.
std::optional<std::string> Defect(const Polyline& outline) {
    const std::size_t n = outline.size();
    if (n < 3) return "fewer than three points";
    for (std::size_t i = 0; i < n; ++i) {
        const PlanePoint a = outline[i], b = outline[(i + 1) % n], c = outline[(i + 2) % n];
        if (a.x == b.x && a.y == b.y) return "point " + std::to_string(i) + " repeated";
        if (Distance(a, b) < 1e-6) return "edge " + std::to_string(i) + " shorter than 1e-6 mm";
        // A spike: the contour turns back on itself (within a thousandth of a radian).
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        const double turn = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        if (std::abs(turn) > kPi - 1e-3) return "spike at point " + std::to_string((i + 1) % n);
    }
    geo::Polygon polygon;
    polygon.outer().assign(outline.begin(), outline.end());
    polygon.outer().push_back(outline.front());
    std::string reason;
    if (!geo::bg::is_valid(polygon, reason)) return "not valid: " + reason;
    if (!(geo::bg::area(polygon) > 0)) return "not counterclockwise";
    return std::nullopt;
}

// Uniform in [lo, hi) from the generator's bits, the same on every standard library.
double Uniform(std::mt19937_64& rng, double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(rng() >> 11) * 0x1.0p-53;
}
int Between(std::mt19937_64& rng, int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<std::uint64_t>(hi - lo + 1)); }

// A piece the calculation accepts (its own input tests pass and it completes), or nothing.
std::optional<CalcState> RandomPiece(std::mt19937_64& rng) {
    const double S = Uniform(rng, 0.5, 12);
    const double Dv = Uniform(rng, 50, 3000);
    const double Dn = Dv + Uniform(rng, 30, 3500);
    const double H = Uniform(rng, 40, 3000);
    const double alfa = Uniform(rng, -80, 80);
    CalcState st = test::Inputs(S, Dv, Dn, H, alfa, 0);
    const double reach = (Dn - std::cos(st.Alfa) * Dv) * 0.5;
    st.E = Uniform(rng, -0.5, 1) * reach;
    const double E = st.E;
    st = test::Inputs(S, Dv, Dn, H, alfa, E);
    CalcState raw = st;
    raw.Alfa = alfa;
    for (const InputTest& t : InputTests())
        if (t.stops(t.box == InputBox::E ? st : raw)) return std::nullopt;
    try {
        return test::Calculated(S, Dv, Dn, H, alfa, E);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

double RandomAllowance(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0: return 0;
        case 1: return Uniform(rng, -25, 25);  // laps and weld gaps as shops use them
        default: return Uniform(rng, -200, 200);
    }
}

FabricationSettings RandomSettings(std::mt19937_64& rng) {
    FabricationSettings s;
    s.allowanceLower = RandomAllowance(rng);
    s.allowanceUpper = RandomAllowance(rng);
    s.allowanceJointStart = RandomAllowance(rng);
    s.allowanceJointEnd = RandomAllowance(rng);
    s.kerf = rng() % 2 ? 0 : Uniform(rng, 0, 10);
    s.seamAngleDegrees = rng() % 3 ? Uniform(rng, -360, 360) : 180;
    switch (rng() % 4) {
        case 0:
        case 1: s.joints = Between(rng, 1, kMaxJoints); break;
        case 2: {
            const int angles = Between(rng, 1, kMaxJoints - 1);
            for (int k = 0; k < angles; ++k) s.jointAnglesDegrees.push_back(Uniform(rng, -360, 360));
            // The same joints in every strake line up: allowed only without an offset.
            s.jointOffset = 0;
            break;
        }
        default: {
            // Each strake its own count, staggered, at heights of its own half the time.
            const int strakes = Between(rng, 1, 4);
            for (int r = 0; r < strakes; ++r) s.platesPerStrake.push_back(Between(rng, 1, 12));
            if (strakes > 1 && rng() % 2) {
                double h = 0;
                for (int r = 1; r < strakes; ++r) s.strakeHeightsMm.push_back(h += Uniform(rng, 20, 400));
            }
            return s;
        }
    }
    s.strakes = Between(rng, 1, kMaxStrakes);
    return s;
}

std::string Describe(const FabricationSettings& s) {
    char text[300];
    std::snprintf(text, sizeof text, "lower %.17g upper %.17g start %.17g end %.17g kerf %.17g seam %.17g joints %d strakes %d angles %zu",
                  s.allowanceLower, s.allowanceUpper, s.allowanceJointStart, s.allowanceJointEnd, s.kerf,
                  s.seamAngleDegrees, s.joints.value_or(0), s.strakes.value_or(0), s.jointAnglesDegrees.size());
    std::string out = text;
    for (const int n : s.platesPerStrake) out += " around " + std::to_string(n);
    for (const double h : s.strakeHeightsMm) out += " height " + std::to_string(h);
    for (const double a : s.jointAnglesDegrees) out += " " + std::to_string(a);
    return out;
}

std::string Describe(const CalcState& st) {
    char text[200];
    std::snprintf(text, sizeof text, "S %.17g Dv %.17g Dn %.17g H %.17g Alfa %.17g E %.17g", st.S, st.Dv, st.Dn, st.H,
                  st.Alfa * 180 / kPi, st.E);
    return text;
}

// Pieces x settings: each either refused with its reason or every plate's contour is clean.
void Sweep(std::uint64_t seed, int pieces, int settingsPerPiece, int halfCount) {
    std::mt19937_64 rng(seed);
    int cases = 0, plates = 0, skipped = 0;
    std::map<std::string, int> refused;
    const auto started = std::chrono::steady_clock::now();
    for (int p = 0; p < pieces; ++p) {
        const std::optional<CalcState> st = RandomPiece(rng);
        if (!st) {
            ++skipped;
            continue;
        }
        const PieceCircles circles(*st);
        const LineDeveloper developers[2] = {EqualAngleDeveloper(circles), PlateDeveloper(*st)};
        for (int k = 0; k < settingsPerPiece; ++k) {
            const FabricationSettings s = RandomSettings(rng);
            ++cases;
            Fabrication f;
            try {
                f = MakeFabrication(*st, developers[k % 2], halfCount, s);
            } catch (const FabricationError& e) {
                ++refused[Describe(FabricationProblem{e.Problem().kind, e.Problem().edge, 0, 0, 0})];
                continue;
            }
            for (const CutPlate& plate : f.plates) {
                ++plates;
                const std::optional<std::string> defect = Defect(plate.outline);
                ASSERT_FALSE(defect.has_value()) << *defect << "\n  " << plate.name << " of " << Describe(*st) << "\n  "
                                                 << Describe(s) << (k % 2 ? " (plate lines)" : " (equal angles)");
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int refusals = 0;
    for (const auto& [why, count] : refused) refusals += count;
    std::printf("%d cases (%d pieces skipped by the calculation), %d plates clean, %d refused, %.1f s\n", cases, skipped,
                plates, refusals, seconds);
    for (const auto& [why, count] : refused) std::printf("  %5d  %s\n", count, why.c_str());
    EXPECT_GT(plates, cases);  // most cases give plates
}

// A few hundred cases on every pass.
TEST(ContourSweep, QuickSweepGivesOnlyCleanContoursOrRefusals) { Sweep(20261216, 40, 10, 60); }

// The long sweep, in the main pass only.
TEST(ContourSweepSlow, TenThousandCasesGiveOnlyCleanContoursOrRefusals) { Sweep(7177, 1100, 10, 90); }

// Where the lines a + s u and b + t v cross: s.
double Crossing(PlanePoint a, PlanePoint u, PlanePoint b, PlanePoint v) {
    return ((b.x - a.x) * v.y - (b.y - a.y) * v.x) / (u.x * v.y - u.y * v.x);
}

// The corner of the moved edges e (ending) and f (starting at the same point), each moved by
// its own distance to its right: where the moved line of f crosses the moved chain of e (its
// points where the moved lines of neighbouring segments cross, its last segment run on),
// searched from the corner backwards.
std::optional<PlanePoint> MovedCorner(const Polyline& e, double de, PlanePoint f0, PlanePoint f1, double df) {
    struct Line {
        PlanePoint at, along;
    };
    const auto moved = [](PlanePoint a, PlanePoint b, double d) {
        const double l = Distance(a, b);
        return Line{{a.x + d * (b.y - a.y) / l, a.y - d * (b.x - a.x) / l}, {b.x - a.x, b.y - a.y}};
    };
    std::vector<Line> lines;
    for (std::size_t j = 0; j + 1 < e.size(); ++j) lines.push_back(moved(e[j], e[j + 1], de));
    Polyline chain{lines.front().at};
    for (std::size_t j = 1; j < lines.size(); ++j) {
        const double s = Crossing(lines[j - 1].at, lines[j - 1].along, lines[j].at, lines[j].along);
        chain.push_back({lines[j - 1].at.x + s * lines[j - 1].along.x, lines[j - 1].at.y + s * lines[j - 1].along.y});
    }
    chain.push_back({lines.back().at.x + lines.back().along.x, lines.back().at.y + lines.back().along.y});
    const Line f = moved(f0, f1, df);
    for (std::size_t j = chain.size() - 1; j-- > 0;) {
        const PlanePoint u{chain[j + 1].x - chain[j].x, chain[j + 1].y - chain[j].y};
        const double s = Crossing(chain[j], u, f.at, f.along);
        if (s >= 0 && (s <= 1 || j + 2 == chain.size())) return PlanePoint{chain[j].x + s * u.x, chain[j].y + s * u.y};
    }
    return std::nullopt;
}

struct CornerCase {
    std::string name;
    CalcState st;
    FabricationSettings settings;
};

class Corners : public testing::TestWithParam<CornerCase> {};

// Each plate's four corners: the lower edge meets the start joint and the end joint; the upper
// edge (run backwards) meets them too. With the kerf, every edge is moved by half of it more.
TEST_P(Corners, LieWhereTheMovedEdgesCross) {
    const CornerCase& c = GetParam();
    const FabricationSettings& s = c.settings;
    const Fabrication f = MakeFabrication(c.st, PlateDeveloper(c.st), 90, s);
    const double half = s.kerf / 2;
    for (const CutPlate& plate : f.plates) {
        ASSERT_FALSE(Defect(plate.outline).has_value()) << *Defect(plate.outline);
        const std::size_t n = plate.bare.size() / 2;
        const Polyline lower(plate.bare.begin(), plate.bare.begin() + static_cast<long>(n));
        const Polyline upper(plate.bare.begin() + static_cast<long>(n), plate.bare.end());  // backwards
        const bool top = plate.ring + 1 == f.division.strakes;
        const double dLower = (plate.ring == 0 ? s.allowanceLower : s.allowanceJointStart) + half;
        const double dUpper = (top ? s.allowanceUpper : s.allowanceJointEnd) + half;
        const double dStart = s.allowanceJointStart + half, dEnd = s.allowanceJointEnd + half;
        const Polyline lowerBack(lower.rbegin(), lower.rend()), upperBack(upper.rbegin(), upper.rend());
        struct Expected {
            const char* where;
            std::optional<PlanePoint> at;
        };
        // A chain ending at the corner against the straight joint beginning there; the corner
        // of a chain beginning at a joint is the same with both run backwards (moved inward).
        const Expected corners[4] = {
            {"lower, end joint", MovedCorner(lower, dLower, plate.bare[n - 1], plate.bare[n], dEnd)},
            {"upper, start joint", MovedCorner(upper, dUpper, plate.bare.back(), plate.bare.front(), dStart)},
            {"start joint, lower", MovedCorner(lowerBack, -dLower, plate.bare.front(), plate.bare.back(), -dStart)},
            {"end joint, upper", MovedCorner(upperBack, -dUpper, plate.bare[n], plate.bare[n - 1], -dEnd)},
        };
        for (const Expected& corner : corners) {
            ASSERT_TRUE(corner.at.has_value()) << plate.name << ": " << corner.where;
            double nearest = INFINITY;
            for (const PlanePoint p : plate.outline) nearest = std::min(nearest, Distance(p, *corner.at));
            EXPECT_LT(nearest, 1e-6) << plate.name << ": " << corner.where;
        }
    }
}

FabricationSettings Corner(double lower, double upper, double start, double end, double kerf, int joints, int strakes) {
    FabricationSettings s;
    s.allowanceLower = lower;
    s.allowanceUpper = upper;
    s.allowanceJointStart = start;
    s.allowanceJointEnd = end;
    s.kerf = kerf;
    s.joints = joints;
    s.strakes = strakes;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Allowances, Corners,
    testing::Values(
        CornerCase{"FiveMetrePieceWithALap", test::FiveMetrePiece(), Corner(0, 0, 0, 10, 0, 7, 4)},
        CornerCase{"MediumPieceWithALap", test::ThreeMetrePiece(), Corner(0, 0, 0, 10, 0, 3, 2)},
        CornerCase{"UpperAllowanceOf200", test::ThreeMetrePiece(), Corner(0, 200, 0, 0, 0, 3, 1)},
        CornerCase{"WeldGapBesideALap", test::ThreeMetrePiece(), Corner(1, 0, -25, 1, 0, 4, 2)},
        CornerCase{"GapsAndLapsWithTheKerf", test::FiveMetrePiece(), Corner(-3, 40, 12, -25, 3, 5, 3)}),
    [](const testing::TestParamInfo<CornerCase>& row) { return row.param.name; });

}  // namespace
}  // namespace zem
