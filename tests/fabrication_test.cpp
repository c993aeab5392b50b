#include "pattern/fabrication.h"
#include "calc/plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "calc/number_text.h"
#include "calc/strip.h"
#include "pattern/problem.h"
#include "pattern/stock.h"
#include "test_support.h"

namespace zem {
namespace {

// Lines per half circle in these tests: fine enough for smooth edges, quick to clip.
constexpr int kHalfCount = 72;

CalcState Medium() { return test::ThreeMetrePiece(); }
CalcState FiveMetre() { return test::FiveMetrePiece(); }

double ShoelaceArea(const Polyline& outline) {
    double twice = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const PlanePoint a = outline[i], b = outline[(i + 1) % outline.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return twice / 2;
}

Polyline Closed(Polyline outline) {
    outline.push_back(outline.front());
    return outline;
}

Fabrication Make(const CalcState& st, const FabricationSettings& settings) {
    return MakeFabrication(st, EqualAngleDeveloper(PieceCircles(st)), kHalfCount, settings);
}

TEST(WholeStrip, MirrorsTheHalfFromTheLeftSeamEndToTheRightOne) {
    const CalcState st = Medium();
    const FlatStrip half = LayFlat(EqualAngleLines(PieceCircles(st), 0, kPi, 6));
    const FlatStrip whole = WholeStrip(half);
    ASSERT_EQ(whole.lines.size(), 13u);
    EXPECT_DOUBLE_EQ(whole.lines.front().lowerAngle, -kPi);
    EXPECT_DOUBLE_EQ(whole.lines.back().lowerAngle, kPi);
    EXPECT_DOUBLE_EQ(whole.lines[2].upperAngle, -half.lines[4].upperAngle);
    EXPECT_DOUBLE_EQ(whole.lines[2].lower.y, -half.lines[4].lower.y);
    EXPECT_DOUBLE_EQ(whole.lines[2].upper.z, half.lines[4].upper.z);
    EXPECT_DOUBLE_EQ(whole.lower[2].x, -half.lower[4].x);
    EXPECT_DOUBLE_EQ(whole.upper[2].y, half.upper[4].y);
    EXPECT_EQ(whole.lower[6].x, 0);
}

TEST(Fabrication, DefaultsGiveTodaysOnePieceOutlineExactly) {
    const CalcState st = Medium();
    const FlatStrip half = LayFlat(EqualAngleLines(PieceCircles(st), 0, kPi, kHalfCount));
    const Polyline today = WholeOutline(half.lower, half.upper);
    const Fabrication f = Make(st, {});
    ASSERT_EQ(f.plates.size(), 1u);
    const CutPlate& plate = f.plates[0];
    ASSERT_EQ(plate.outline.size(), today.size());
    for (std::size_t i = 0; i < today.size(); ++i) {
        EXPECT_EQ(plate.outline[i].x, today[i].x) << i;
        EXPECT_EQ(plate.outline[i].y, today[i].y) << i;
    }
    EXPECT_TRUE(plate.marks.empty());
    EXPECT_EQ(plate.name, "Dn2000 Dv1000 H800 деталь 1 из 1");
    EXPECT_FALSE(plate.fit.has_value());
    EXPECT_TRUE(f.allFit);
    EXPECT_NEAR(plate.area, ShoelaceArea(today), 1e-6 * plate.area);
}

// Plates of a division, joined along their joints without allowances, give back the one-piece
// outline: the lower chains of the bottom ring make its lower edge, the upper chains of the top
// ring its upper edge, every joint edge is shared by its two plates, and the areas add up.
struct JoinCase {
    std::string name;
    FabricationSettings settings;
    bool comparesWithUnjointed;  // the joints fall on lines the one-piece strip has anyway
};

class PlatesJoined : public testing::TestWithParam<JoinCase> {};

TEST_P(PlatesJoined, GiveBackTheOnePieceOutline) {
    constexpr double kTolerance = 1e-6;  // mm
    const CalcState st = Medium();
    const JoinCase& c = GetParam();
    const Fabrication f = Make(st, c.settings);
    const FlatStrip& strip = f.developed.strip;
    const int columns = f.division.joints;
    const int rings = f.division.strakes;
    ASSERT_EQ(f.plates.size(), static_cast<std::size_t>(columns * rings));
    if (c.comparesWithUnjointed) {
        FabricationSettings one = c.settings;
        one.joints = 1;
        one.jointAnglesDegrees.clear();
        one.strakes = 1;
        const FlatStrip& plain = Make(st, one).developed.strip;
        ASSERT_EQ(plain.lower.size(), strip.lower.size());
        for (std::size_t i = 0; i < strip.lower.size(); ++i) {
            EXPECT_NEAR(Distance(plain.lower[i], strip.lower[i]), 0, kTolerance) << i;
            EXPECT_NEAR(Distance(plain.upper[i], strip.upper[i]), 0, kTolerance) << i;
        }
    }
    Polyline lower, upper;
    double area = 0;
    for (const CutPlate& plate : f.plates) {
        const std::size_t n = plate.bare.size() / 2;  // bottom chain, then top chain back
        EXPECT_GT(ShoelaceArea(plate.bare), 0) << plate.name << ": not counterclockwise";
        area += plate.area;
        if (plate.ring == 0) lower.insert(lower.end(), plate.bare.begin() + (lower.empty() ? 0 : 1), plate.bare.begin() + static_cast<long>(n));
        if (plate.ring == rings - 1) {
            Polyline top(plate.bare.rbegin(), plate.bare.rbegin() + static_cast<long>(n));
            upper.insert(upper.end(), top.begin() + (upper.empty() ? 0 : 1), top.end());
        }
        // The start side of each plate is the end side of the plate before it in its ring.
        if (plate.column > 0) {
            const CutPlate& before = f.plates[static_cast<std::size_t>(plate.ring * columns + plate.column - 1)];
            const std::size_t m = before.bare.size() / 2;
            EXPECT_NEAR(Distance(plate.bare.front(), before.bare[m - 1]), 0, kTolerance) << plate.name;
            EXPECT_NEAR(Distance(plate.bare.back(), before.bare[m]), 0, kTolerance) << plate.name;
        }
        // The lower chain of a ring above is the upper chain of the plate below it.
        if (plate.ring > 0) {
            const CutPlate& below = f.plates[static_cast<std::size_t>((plate.ring - 1) * columns + plate.column)];
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_NEAR(Distance(plate.bare[i], below.bare[below.bare.size() - 1 - i]), 0, kTolerance) << plate.name;
        }
    }
    ASSERT_EQ(lower.size(), strip.lower.size());
    ASSERT_EQ(upper.size(), strip.upper.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        EXPECT_NEAR(Distance(lower[i], strip.lower[i]), 0, kTolerance) << i;
        EXPECT_NEAR(Distance(upper[i], strip.upper[i]), 0, kTolerance) << i;
    }
    Polyline onePiece = strip.lower;
    onePiece.insert(onePiece.end(), strip.upper.rbegin(), strip.upper.rend());
    EXPECT_NEAR(area, ShoelaceArea(onePiece), 1e-9 * area);
}

// Every strake the same joints, in line (an offset of 0), as one strip laid from the seam.
FabricationSettings Division(int joints, int strakes, double seam = 180) {
    FabricationSettings s;
    s.joints = joints;
    s.strakes = strakes;
    s.seamAngleDegrees = seam;
    s.jointOffset = 0;
    return s;
}

FabricationSettings Angles(std::vector<double> angles) {
    FabricationSettings s;
    s.jointAnglesDegrees = std::move(angles);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Divisions, PlatesJoined,
    testing::Values(JoinCase{"FourAroundOnTheWindowsLines", Division(4, 1), true},
                    JoinCase{"ThreeAroundTwoStrakes", Division(3, 2), false},
                    JoinCase{"EightAroundFourStrakes", Division(8, 4), true},
                    JoinCase{"SeamAtNinetyDegreesFiveAround", Division(5, 1, 90), false},
                    JoinCase{"UnevenJointAngles", Angles({10, 100, 250}), false},
                    JoinCase{"OneAroundThreeStrakes", Division(1, 3), true}),
    [](const testing::TestParamInfo<JoinCase>& row) { return row.param.name; });

TEST(DevelopWithJoints, PutsALineExactlyAtEveryJoint) {
    const CalcState st = Medium();
    const JointedStrip d = DevelopWithJoints(EqualAngleDeveloper(PieceCircles(st)), 10, 0.3, {1.0, 0.3 + 3.0, -2.0});
    ASSERT_EQ(d.jointLines.size(), 5u);
    EXPECT_EQ(d.jointLines.front(), 0u);
    EXPECT_EQ(d.jointLines.back(), d.strip.lines.size() - 1);
    const std::vector<double> expected{0.3, 1.0, 3.3, 2 * kPi - 2.0, 0.3 + 2 * kPi};
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(d.strip.lines[d.jointLines[k]].lowerAngle, expected[k], 1e-12) << k;
}

// The strake seam lies in one plane of the pencil of the circles' planes: the points where it
// crosses the lines are coplanar to round-off, and for parallel circles at a fixed height.
TEST(StrakeFractions, CutEveryLineInOnePlane) {
    struct Case {
        const char* name;
        CalcState st;
    };
    for (const Case& c : {Case{"Inclined", Medium()}, Case{"Parallel", test::Calculated(3, 1000, 2000, 800, 0, 100)}}) {
        const PieceCircles piece(c.st);
        const FlatStrip strip = WholeStrip(LayFlat(EqualAngleLines(piece, 0, kPi, 24)));
        const std::vector<double> t = StrakeFractions(strip, piece, 1, 3);
        std::vector<SpacePoint> seam;
        for (std::size_t i = 0; i < t.size(); ++i) {
            ASSERT_GT(t[i], 0) << c.name;
            ASSERT_LT(t[i], 1) << c.name;
            const SpaceLine& l = strip.lines[i];
            seam.push_back({l.lower.x + t[i] * (l.upper.x - l.lower.x), l.lower.y + t[i] * (l.upper.y - l.lower.y),
                            l.lower.z + t[i] * (l.upper.z - l.lower.z)});
        }
        // Normal of the plane through three well-spread seam points.
        const SpacePoint a = seam[0], b = seam[seam.size() / 3], d = seam[2 * seam.size() / 3];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = d.x - a.x, vy = d.y - a.y, vz = d.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double norm = std::sqrt(nx * nx + ny * ny + nz * nz);
        for (const SpacePoint& p : seam)
            EXPECT_NEAR(((p.x - a.x) * nx + (p.y - a.y) * ny + (p.z - a.z) * nz) / norm, 0, 1e-9) << c.name;
        if (c.st.Alfa == 0) {
            for (const SpacePoint& p : seam) EXPECT_NEAR(p.z, 800.0 / 3, 1e-9) << c.name;
        }
    }
}

// Each allowance moves its own edges outward by exactly its value (a negative one inward) and
// leaves the other edges where they were: the distance between each bare edge and the cut
// outline, both ways, away from the corners. Three plates around in two rings, so that every
// kind of edge is there: lower, upper, joints, strake seams.
struct AllowanceCase {
    std::string name;
    FabricationSettings settings;
};

class Allowance : public testing::TestWithParam<AllowanceCase> {};

// Edge `edge` of a plate's bare outline as a chain: 0 lower, 1 end joint, 2 upper (backwards),
// 3 start joint.
Polyline BareEdge(const CutPlate& plate, int edge) {
    const std::size_t n = plate.bare.size() / 2;
    switch (edge) {
        case 0: return Polyline(plate.bare.begin(), plate.bare.begin() + static_cast<long>(n));
        case 1: return {plate.bare[n - 1], plate.bare[n]};
        case 2: return Polyline(plate.bare.begin() + static_cast<long>(n), plate.bare.end());
        default: return {plate.bare.back(), plate.bare.front()};
    }
}

// Points of the chain in the middle three fifths of its length, four to a segment.
std::vector<PlanePoint> Middle(const Polyline& chain) {
    std::vector<PlanePoint> points;
    const double length = PolylineLength(chain);
    double walked = 0;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const double step = Distance(chain[i - 1], chain[i]);
        for (int k = 0; k < 4; ++k) {
            const double t = static_cast<double>(k) / 4;
            if (walked + step * t > 0.2 * length && walked + step * t < 0.8 * length)
                points.push_back({chain[i - 1].x + t * (chain[i].x - chain[i - 1].x), chain[i - 1].y + t * (chain[i].y - chain[i - 1].y)});
        }
        walked += step;
    }
    return points;
}

// The largest turn between consecutive segments of the chain, radians.
double LargestTurn(const Polyline& chain) {
    double largest = 0;
    for (std::size_t i = 2; i < chain.size(); ++i) {
        const double a = std::atan2(chain[i - 1].y - chain[i - 2].y, chain[i - 1].x - chain[i - 2].x);
        const double b = std::atan2(chain[i].y - chain[i - 1].y, chain[i].x - chain[i - 1].x);
        largest = std::max(largest, std::abs(std::remainder(b - a, 2 * kPi)));
    }
    return largest;
}

TEST_P(Allowance, MovesItsEdgesOutwardByExactlyItsValue) {
    // Boost's clipping snaps its points to a grid of about 1e-7 of the plates' extent
    // (several metres here, as the strips reach beyond the plate).
    constexpr double kTolerance = 2e-3;  // mm
    const FabricationSettings& s = GetParam().settings;
    const Fabrication f = Make(Medium(), s);
    const Fabrication bare = Make(Medium(), Division(3, 2));
    const double largest = std::max({std::abs(s.allowanceLower), std::abs(s.allowanceUpper), std::abs(s.allowanceJointStart),
                                     std::abs(s.allowanceJointEnd)});
    for (const CutPlate& plate : f.plates) {
        const bool top = plate.ring + 1 == f.division.strakes;
        const double allowance[4] = {plate.ring == 0 ? s.allowanceLower : s.allowanceJointStart, s.allowanceJointEnd,
                                     top ? s.allowanceUpper : s.allowanceJointEnd, s.allowanceJointStart};
        const Polyline outline = Closed(plate.outline);
        // From the bare edge to the outline: the moved edge of a polyline turns its corners
        // by mitres, so a bare point may stand up to |a| / cos(turn / 2) from it.
        for (int edge = 0; edge < 4; ++edge) {
            const Polyline chain = BareEdge(plate, edge);
            const double a = std::abs(allowance[edge]);
            const double mitre = a / std::cos(LargestTurn(chain) / 2) - a;
            for (const PlanePoint p : Middle(chain)) {
                const double d = DistanceToPolyline(p, outline);
                ASSERT_GT(d, a - kTolerance) << plate.name << " edge " << edge;
                ASSERT_LT(d, a + mitre + kTolerance) << plate.name << " edge " << edge;
            }
        }
        // From the outline back to the nearest bare edge, away from the corners: exactly |a|.
        const std::size_t n = plate.bare.size() / 2;
        const PlanePoint corners[4] = {plate.bare[0], plate.bare[n - 1], plate.bare[n], plate.bare.back()};
        for (const PlanePoint p : plate.outline) {
            bool nearCorner = false;
            for (const PlanePoint c : corners) nearCorner = nearCorner || Distance(p, c) < 3 * largest + 1;
            if (nearCorner) continue;
            int nearest = 0;
            double d = INFINITY;
            for (int edge = 0; edge < 4; ++edge) {
                const double de = DistanceToPolyline(p, BareEdge(plate, edge));
                if (de < d) {
                    d = de;
                    nearest = edge;
                }
            }
            ASSERT_NEAR(d, std::abs(allowance[nearest]), kTolerance) << plate.name << " edge " << nearest;
        }
        // Outward: laps alone make the plate larger, weld gaps alone smaller.
        const double before = bare.plates[static_cast<std::size_t>(plate.ring * 3 + plate.column)].area;
        const bool moved = std::any_of(std::begin(allowance), std::end(allowance), [](double a) { return a != 0; });
        if (moved && std::all_of(std::begin(allowance), std::end(allowance), [](double a) { return a >= 0; })) {
            EXPECT_GT(plate.area, before) << plate.name;
        }
        if (moved && std::all_of(std::begin(allowance), std::end(allowance), [](double a) { return a <= 0; })) {
            EXPECT_LT(plate.area, before) << plate.name;
        }
    }
}

FabricationSettings WithAllowances(double lower, double upper, double start, double end) {
    FabricationSettings s = Division(3, 2);
    s.allowanceLower = lower;
    s.allowanceUpper = upper;
    s.allowanceJointStart = start;
    s.allowanceJointEnd = end;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Allowance,
    testing::Values(AllowanceCase{"Lower", WithAllowances(15, 0, 0, 0)},
                    AllowanceCase{"WeldGapOnTheLowerEdge", WithAllowances(-2, 0, 0, 0)},
                    AllowanceCase{"Upper", WithAllowances(0, 12.5, 0, 0)},
                    AllowanceCase{"LapOnTheEndSideOfJoints", WithAllowances(0, 0, 0, 10)},
                    AllowanceCase{"WeldGapOnTheStartSideOfJoints", WithAllowances(0, 0, -1.5, 0)},
                    AllowanceCase{"AllEdgesAtOnce", WithAllowances(5, 6, 7, 8)},
                    AllowanceCase{"LapsBesideWeldGaps", WithAllowances(-1, 20, 10, -1)}),
    [](const testing::TestParamInfo<AllowanceCase>& row) { return row.param.name; });

// The kerf moves the contour outward by half its width: away from the plate's corners every
// point of the lapped contour where it bends outward or runs straight is exactly that far
// from the cut contour (a mitred bend is half a kerf from both its sides), a point where it
// bends inward at least that far; and no point of the cut contour is nearer the lapped one.
TEST(Kerf, OffsetsTheWholeContourByHalfItsWidth) {
    // Boost.Geometry drops points within a thousandth of the offset of their neighbours' chord
    // before offsetting, so the cut contour may stand that much nearer at a dropped point.
    constexpr double kTolerance = 1.5e-3;  // mm
    FabricationSettings s = WithAllowances(0, 0, 0, 10);
    const Fabrication lapped = Make(Medium(), s);
    s.kerf = 3;
    const Fabrication cut = Make(Medium(), s);
    ASSERT_EQ(cut.plates.size(), lapped.plates.size());
    for (std::size_t k = 0; k < cut.plates.size(); ++k) {
        const Polyline& inner = lapped.plates[k].outline;
        const Polyline outline = Closed(cut.plates[k].outline);
        const Polyline& bareOutline = lapped.plates[k].bare;
        const std::size_t n = bareOutline.size() / 2;
        const PlanePoint corners[4] = {bareOutline[0], bareOutline[n - 1], bareOutline[n], bareOutline.back()};
        for (std::size_t i = 0; i < inner.size(); ++i) {
            const PlanePoint a = inner[(i + inner.size() - 1) % inner.size()], b = inner[i], c = inner[(i + 1) % inner.size()];
            bool nearCorner = false;
            for (const PlanePoint corner : corners) nearCorner = nearCorner || Distance(b, corner) < 31;
            if (nearCorner) continue;
            const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            const double d = DistanceToPolyline(b, outline);
            if (turn >= 0)
                ASSERT_NEAR(d, 1.5, kTolerance) << cut.plates[k].name << " point " << i;
            else
                ASSERT_GT(d, 1.5 - kTolerance) << cut.plates[k].name << " point " << i;
        }
        for (const PlanePoint p : cut.plates[k].outline) {
            bool nearCorner = false;
            for (const PlanePoint corner : corners) nearCorner = nearCorner || Distance(p, corner) < 31;
            if (nearCorner) continue;
            ASSERT_GT(DistanceToPolyline(p, Closed(inner)), 1.5 - kTolerance) << cut.plates[k].name;
        }
        EXPECT_GT(cut.plates[k].area, lapped.plates[k].area);
    }
}

TEST(Plates, OutlinesRunCounterclockwiseFromTheLowerCornerAtTheirFirstJoint) {
    FabricationSettings s = WithAllowances(5, 5, 10, 0);
    s.kerf = 2;
    s.jointOffset = 0;  // joints square to the strake seam, where the reach below holds
    for (const CutPlate& plate : Make(Medium(), s).plates) {
        EXPECT_GT(ShoelaceArea(plate.outline), 0) << plate.name;
        EXPECT_NEAR(plate.area, ShoelaceArea(plate.outline), 1e-6 * plate.area) << plate.name;
        // The corner moved out by the lower (or seam) allowance, the start lap and the kerf.
        const double reach = plate.ring == 0 ? std::hypot(5 + 1, 10 + 1) : std::hypot(10 + 1, 10 + 1);
        EXPECT_LT(Distance(plate.outline.front(), plate.bare.front()), reach + 1) << plate.name;
    }
}

// Match marks: a tick on each plate at every joint it has, at the same point of the piece on
// both plates, pointing into each; the numbers pair them.
TEST(Plates, MatchMarksPairUpAcrossEveryJoint) {
    const Fabrication f = Make(Medium(), Division(3, 2));
    const FlatStrip& strip = f.developed.strip;
    std::map<std::string, std::vector<std::pair<const CutPlate*, MatchMark>>> byLabel;
    for (const CutPlate& plate : f.plates) {
        EXPECT_EQ(plate.marks.size(), 3u) << plate.name;  // two joints and one strake seam
        for (const MatchMark& m : plate.marks) {
            byLabel[m.label].push_back({&plate, m});
            EXPECT_NEAR(Distance(m.from, m.to), 10, 1e-9);
        }
    }
    ASSERT_EQ(byLabel.size(), 9u);  // 3 ruling joints in each of 2 rings, 3 strake seams
    for (const auto& [label, pair] : byLabel) {
        ASSERT_EQ(pair.size(), 2u) << label;
        const auto& [p, m] = pair[0];
        const auto& [q, n] = pair[1];
        if (Distance(m.from, n.from) > 1e-9) {
            // The seam: its two sides lie at the two ends of the strip; the tick is as far up
            // the seam line on both.
            EXPECT_NEAR(Distance(m.from, strip.lower.front()), Distance(n.from, strip.lower.back()), 1e-9) << label;
        } else {
            // One point, ticks pointing away from each other into their plates.
            EXPECT_NEAR(Distance(m.to, n.to), 20, 1e-6) << label;
        }
        EXPECT_NE(p, q);
    }
}

TEST(StockSheet, ParsesSizesAndRejectsOtherText) {
    struct Case {
        const char* text;
        std::optional<StockSheet> expected;
    };
    const std::vector<Case> cases{{"1500x3000", StockSheet{1500, 3000}}, {"1250X2500", StockSheet{1250, 2500}},
                                  {"2000\xC3\x97" "6000", StockSheet{2000, 6000}}, {"999.5*1800", StockSheet{999.5, 1800}},
                                  {"1500", std::nullopt}, {"1500x", std::nullopt}, {"0x3000", std::nullopt},
                                  {"-1500x3000", std::nullopt}, {"1500x3000mm", std::nullopt}, {"A4", std::nullopt},
                                  {"1e400x1", std::nullopt}};
    for (const Case& c : cases) {
        const auto sheet = ParseStockSheet(c.text);
        ASSERT_EQ(sheet.has_value(), c.expected.has_value()) << c.text;
        if (sheet) {
            EXPECT_EQ(sheet->width, c.expected->width) << c.text;
            EXPECT_EQ(sheet->height, c.expected->height) << c.text;
        }
    }
    EXPECT_EQ(StandardSheets().size(), 4u);
}

// Sheets on hand: "WxH:N" items parted by commas, semicolons or blanks; a stock file of such
// lines with comments, a bad line named by its number.
TEST(StockList, ReadsItemsAndNamesABadLine) {
    struct Case {
        const char* text;
        std::optional<std::vector<StockItem>> expected;
    };
    using Items = std::vector<StockItem>;
    const std::vector<Case> cases{
        {"1500x3000:10,1250x2500:4", Items{{{1500, 3000}, 10}, {{1250, 2500}, 4}}},
        {" 1500x3000 ; 1000X2000:2\t", Items{{{1500, 3000}, 1}, {{1000, 2000}, 2}}},
        {"", Items{}},
        {"1500x812.5:999", Items{{{1500, 812.5}, 999}}},
        {"1500x3000:0", std::nullopt},
        {"1500x3000:1000", std::nullopt},
        {"1500x3000:-2", std::nullopt},
        {"1500x3000:2.5", std::nullopt},
        {"1500x3000:", std::nullopt},
        {"1500x3000:+2", std::nullopt},
        {"1500:2", std::nullopt},
        {"1500x3000 : 2", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto items = ParseStockList(c.text);
        ASSERT_EQ(items.has_value(), c.expected.has_value()) << c.text;
        if (items) {
            EXPECT_EQ(*items, *c.expected) << c.text;
        }
    }
    const Items items{{{1500, 3000}, 10}, {{1250.5, 2500}, 1}};
    EXPECT_EQ(StockListText(items), "1500x3000:10, 1250.5x2500:1");
    EXPECT_EQ(ParseStockList(StockListText(items)), items);

    const StockFile file = ParseStockFile("# rack 3\r\n1500x3000:2  # full\r\n\n1500x640:1, 1000x300 # remnants\n");
    EXPECT_EQ(file.badLine, 0);
    EXPECT_EQ(file.items, (Items{{{1500, 3000}, 2}, {{1500, 640}, 1}, {{1000, 300}, 1}}));
    const StockFile bad = ParseStockFile("1500x3000:2\n# fine\n1500 x 640\n");
    EXPECT_EQ(bad.badLine, 3);
    EXPECT_TRUE(bad.items.empty());
}

// Stock on hand is checked as a sheet is, and needs the size to buy the rest in.
TEST(StockList, SettingsRefuseStockThatCannotBeUsed) {
    struct Case {
        const char* name;
        std::vector<StockItem> stock;
        bool sheet;
        std::optional<ProblemKind> expected;
    };
    const std::vector<Case> cases{
        {"sound", {{{1250, 2500}, 2}}, true, std::nullopt},
        {"no sheet to buy", {{{1250, 2500}, 2}}, false, ProblemKind::StockWithoutSheet},
        {"too large", {{{1250, 25000}, 1}}, true, ProblemKind::SheetRange},
        {"no count", {{{1250, 2500}, 0}}, true, ProblemKind::StockCountRange},
        {"narrower than its edge gaps", {{{1250, 20}, 1}}, true, ProblemKind::StockSheetTooSmall},
    };
    for (const Case& c : cases) {
        FabricationSettings s;
        s.stock = c.stock;
        if (c.sheet) s.sheet = StockSheet{1500, 3000};
        const std::optional<FabricationProblem> problem = CheckSettings(s);
        ASSERT_EQ(problem.has_value(), c.expected.has_value()) << c.name;
        if (problem) {
            EXPECT_EQ(problem->kind, *c.expected) << c.name;
        }
    }
}

// A band 2900 x 300 mm lying at 30 degrees: its upright box is 2661 x 1710 mm, too wide for the
// 1480 mm a 1500 x 3000 sheet leaves with a 10 mm gap either way round, but turned back by 30
// degrees it fits with 80 mm to spare lengthwise.
TEST(StockSheet, FitsAPlateThatOnlyFitsWhenTurned) {
    const double a = 30 * kPi / 180;
    const auto turned = [a](double x, double y) { return PlanePoint{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)}; };
    const Polyline band{turned(0, 0), turned(2900, 0), turned(2900, 300), turned(0, 300)};
    const StockSheet sheet{1500, 3000};
    const SheetFit upright = FitOnSheet(band, sheet, 10, false);
    EXPECT_FALSE(upright.fits);
    const SheetFit best = FitOnSheet(band, sheet, 10);
    EXPECT_TRUE(best.fits);
    EXPECT_NEAR(best.rectangle.width, 300, 1e-6);
    EXPECT_NEAR(best.rectangle.height, 2900, 1e-6);
    EXPECT_NEAR(std::remainder(best.rectangle.angle - a, kPi / 2), 0, 1e-9);
    // Nor at all when the gap leaves a diagonal shorter than the band.
    EXPECT_FALSE(FitOnSheet(band, sheet, 200).fits);
    const TurnedRectangle blank = BlankRectangle(band);
    EXPECT_NEAR(blank.Area(), 2900 * 300, 1e-6);
    ASSERT_EQ(blank.corners.size(), 4u);
    for (const PlanePoint& corner : blank.corners) EXPECT_NEAR(DistanceToPolyline(corner, Closed(band)), 0, 1e-6);
}

// The smallest blank found by walking each extreme on from the last edge's is the one a plain
// scan of every hull vertex for every edge finds, bit for bit: on a dense arc, on long runs of
// nearly collinear points (a straight joint sampled finely, with noise of a few ulps that can
// stop a climb short of the top), and on a plate as the program cuts it.
TEST(StockSheet, BlankOfTheHullIsThePlainScansBitForBit) {
    const auto plainLeast = [](const Polyline& hull) {
        double bestArea = INFINITY;
        std::size_t best = 0;
        const auto extents = [&](double c, double s) {
            double l = INFINITY, r = -INFINITY, b = INFINITY, t = -INFINITY;
            for (const PlanePoint& p : hull) {
                const double x = p.x * c + p.y * s, y = -p.x * s + p.y * c;
                l = std::min(l, x), r = std::max(r, x), b = std::min(b, y), t = std::max(t, y);
            }
            return std::array<double, 2>{r - l, t - b};
        };
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const PlanePoint a = hull[i], e = hull[(i + 1) % hull.size()];
            const double length = Distance(a, e);
            if (length == 0) continue;
            const auto wh = extents((e.x - a.x) / length, (e.y - a.y) / length);
            if (wh[0] * wh[1] < bestArea) bestArea = wh[0] * wh[1], best = i;
        }
        const PlanePoint a = hull[best], e = hull[(best + 1) % hull.size()];
        const double angle = std::atan2(e.y - a.y, e.x - a.x);
        const auto along = extents(std::cos(angle), std::sin(angle));
        const auto upright = extents(1, 0);
        return upright[0] * upright[1] <= along[0] * along[1] ? std::array<double, 3>{0, upright[0], upright[1]}
                                                              : std::array<double, 3>{angle, along[0], along[1]};
    };
    std::vector<std::pair<std::string, Polyline>> hulls;
    Polyline arc;  // 2000 points on 3 m of a 2.5 m radius, and a straight chord back
    for (int k = 0; k < 2000; ++k) arc.push_back({2500 * std::cos(k * 1.2 / 2000), 2500 * std::sin(k * 1.2 / 2000)});
    hulls.push_back({"DenseArc", ConvexHullOf(arc)});
    // Two straight sides of 1500 points each, slanted, every point off its line by up to 3e-12
    // mm: seen across a side, the projections are level but for that noise and their own
    // rounding, so a climb along them stops wherever the noise dips.
    Polyline flat;
    for (int k = 0; k <= 1500; ++k) flat.push_back({k * 2.0 + 1e-12 * (k % 3), k * 0.6 - 1e-12 * (k % 4)});
    for (int k = 1500; k >= 0; --k) flat.push_back({k * 2.0 - 40 + 1e-12 * (k % 4), k * 0.6 + 300 + 1e-12 * (k % 3)});
    hulls.push_back({"NearlyStraightSides", flat});
    FabricationSettings settings;
    settings.joints = 3;
    settings.strakes = 2;
    settings.allowanceJointStart = 10;
    const Fabrication f = Make(FiveMetre(), settings);
    hulls.push_back({"FirstPlateOf3x2", ConvexHullOf(f.plates.front().outline)});
    for (const auto& [name, hull] : hulls) {
        ASSERT_GT(hull.size(), 40u) << name;
        const TurnedRectangle blank = BlankRectangleOfHull(hull);
        const auto expected = plainLeast(hull);
        EXPECT_EQ(blank.angle, expected[0]) << name;
        EXPECT_EQ(blank.width, expected[1]) << name;
        EXPECT_EQ(blank.height, expected[2]) << name;
    }
}

// Plates that fit only turned off every hull edge's direction: a band longer than the sheet
// lies across its diagonal, and a flat arc-like plate fits only at an angle between. The fit
// is solved exactly, so it must find them, fit truly (no side over the usable sheet by more
// than a touch), and waste no more than any angle of a fine brute-force search that fits.
TEST(StockSheet, TurnedFitIsExactAndNoWorseThanABruteForceSearch) {
    struct Case {
        const char* name;
        Polyline outline;
        StockSheet sheet;
        double gap;
        bool fits;
    };
    Polyline arc;  // an annular sector 120 degrees wide, 2.2 m across, 300 mm deep
    for (int k = 0; k <= 60; ++k) arc.push_back({1100 * std::cos(kPi / 6 + k * kPi / 90), 1100 * std::sin(kPi / 6 + k * kPi / 90)});
    for (int k = 60; k >= 0; --k) arc.push_back({800 * std::cos(kPi / 6 + k * kPi / 90), 800 * std::sin(kPi / 6 + k * kPi / 90)});
    const std::vector<Case> cases{
        {"BandAcrossTheDiagonal", {{0, 0}, {3250, 0}, {3250, 50}, {0, 50}}, {1500, 3000}, 10, true},
        {"BandLongerThanTheDiagonal", {{0, 0}, {3400, 0}, {3400, 50}, {0, 50}}, {1500, 3000}, 10, false},
        {"WideBandNowhere", {{0, 0}, {3300, 0}, {3300, 1500}, {0, 1500}}, {1500, 3000}, 10, false},
        {"ArcOnASmallSheet", arc, {1000, 2000}, 10, true},
        {"ArcWithTooWideAGap", arc, {1000, 2000}, 300, false},
    };
    for (const Case& c : cases) {
        const SheetFit fit = FitOnSheet(c.outline, c.sheet, c.gap);
        EXPECT_EQ(fit.fits, c.fits) << c.name;
        const double usableW = c.sheet.width - 2 * c.gap, usableH = c.sheet.height - 2 * c.gap;
        if (fit.fits) {
            EXPECT_LE(fit.rectangle.width, usableW + 1e-6) << c.name;
            EXPECT_LE(fit.rectangle.height, usableH + 1e-6) << c.name;
            // The rectangle holds the outline: every point inside it, seen in its frame.
            const double co = std::cos(fit.rectangle.angle), si = std::sin(fit.rectangle.angle);
            const PlanePoint origin = fit.rectangle.corners.front();
            for (const PlanePoint& p : c.outline) {
                const double x = (p.x - origin.x) * co + (p.y - origin.y) * si;
                const double y = -(p.x - origin.x) * si + (p.y - origin.y) * co;
                EXPECT_GE(x, -1e-6) << c.name;
                EXPECT_LE(x, fit.rectangle.width + 1e-6) << c.name;
                EXPECT_GE(y, -1e-6) << c.name;
                EXPECT_LE(y, fit.rectangle.height + 1e-6) << c.name;
            }
        }
        // A brute-force search every 0.01 degree over a half turn, the sheet either way round.
        bool anyFits = false;
        for (int k = 0; k < 18000; ++k) {
            const double t = k * kPi / 18000, co = std::cos(t), si = std::sin(t);
            double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
            for (const PlanePoint& p : c.outline) {
                x0 = std::min(x0, p.x * co + p.y * si);
                x1 = std::max(x1, p.x * co + p.y * si);
                y0 = std::min(y0, -p.x * si + p.y * co);
                y1 = std::max(y1, -p.x * si + p.y * co);
            }
            const double w = x1 - x0, h = y1 - y0;
            if ((w <= usableW && h <= usableH) || (h <= usableW && w <= usableH)) {
                anyFits = true;
                EXPECT_LE(fit.rectangle.Area(), w * h * (1 + 1e-9)) << c.name << " at " << t;
            }
        }
        EXPECT_FALSE(anyFits && !fit.fits) << c.name;
    }
}

// Settings refused before any geometry, each with its message.
TEST(Validate, RefusesBadSettingsWithTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(FabricationSettings&)> set;
        std::string message;
    };
    const std::vector<Case> cases{
        {"LowerAllowanceTooLarge", [](FabricationSettings& s) { s.allowanceLower = 250; },
         "the allowance on the lower edge must be from -200 to 200 mm"},
        {"UpperAllowanceNotANumber", [](FabricationSettings& s) { s.allowanceUpper = NAN; },
         "the allowance on the upper edge must be from -200 to 200 mm"},
        {"JointStartTooNegative", [](FabricationSettings& s) { s.allowanceJointStart = -201; },
         "the allowance on the start side of the joints must be from -200 to 200 mm"},
        {"JointEndInfinite", [](FabricationSettings& s) { s.allowanceJointEnd = INFINITY; },
         "the allowance on the end side of the joints must be from -200 to 200 mm"},
        {"NegativeKerf", [](FabricationSettings& s) { s.kerf = -0.5; }, "the kerf must be from 0 to 10 mm"},
        {"SeamAngleOutOfRange", [](FabricationSettings& s) { s.seamAngleDegrees = 400; },
         "the seam angle must be from -360 to 360 degrees"},
        {"NoPlates", [](FabricationSettings& s) { s.joints = 0; }, "the number of plates around must be from 1 to 24"},
        {"TwentyFivePlates", [](FabricationSettings& s) { s.joints = 25; }, "the number of plates around must be from 1 to 24"},
        {"NoPlatesInOneStrake", [](FabricationSettings& s) { s.platesPerStrake = {6, 0, 4}; },
         "the number of plates around must be from 1 to 24"},
        {"CountAndCountsPerStrake", [](FabricationSettings& s) { s.joints = 2; s.platesPerStrake = {3, 2}; },
         "give either the number of plates around or the joint angles, not both"},
        {"CountsForTwoStrakesOfThree", [](FabricationSettings& s) { s.platesPerStrake = {6, 4}; s.strakes = 3; },
         "the plates are given for 2 strakes but 3 strakes are asked for"},
        {"NineStrakesOfPlates", [](FabricationSettings& s) { s.platesPerStrake = {3, 3, 3, 3, 3, 3, 3, 3, 3}; },
         "the number of strakes must be from 1 to 8"},
        {"EmptyStrakeOfJoints", [](FabricationSettings& s) { s.jointAnglesByStrake = {{0, 120}, {}}; },
         "the number of plates around must be from 1 to 24"},
        {"StrakeJointsTogether", [](FabricationSettings& s) { s.jointAnglesByStrake = {{0, 120, 240}, {60, 60.5}}; },
         "joints must lie at least 1 degree apart and from the seam"},
        {"HeightsForTwoStrakesOfFour", [](FabricationSettings& s) { s.strakes = 4; s.strakeHeightsMm = {300}; },
         "4 strakes need 3 strake heights, not 1"},
        {"HeightsDown", [](FabricationSettings& s) { s.strakeHeightsMm = {400, 300}; },
         "each strake height must be above the one before (and above 0): 300 mm is not above 400 mm"},
        {"HeightZero", [](FabricationSettings& s) { s.strakeHeightsMm = {0}; },
         "each strake height must be above the one before (and above 0): 0 mm is not above 0 mm"},
        {"NegativeOffset", [](FabricationSettings& s) { s.jointOffset = -1; },
         "the offset between joints of neighbouring strakes must be from 0 to 5000 mm"},
        {"CountAndAngles", [](FabricationSettings& s) { s.joints = 2; s.jointAnglesDegrees = {0}; },
         "give either the number of plates around or the joint angles, not both"},
        {"TwentyFourJointAngles",
         [](FabricationSettings& s) {
             for (int k = 1; k <= 24; ++k) s.jointAnglesDegrees.push_back(14 * k);
         },
         "at most 23 joint angles besides the seam"},
        {"JointOnTheSeam", [](FabricationSettings& s) { s.jointAnglesDegrees = {90, -180.5}; },
         "joints must lie at least 1 degree apart and from the seam"},
        {"TwoJointsTogether", [](FabricationSettings& s) { s.jointAnglesDegrees = {10, -349.5}; },
         "joints must lie at least 1 degree apart and from the seam"},
        {"JointAngleNotANumber", [](FabricationSettings& s) { s.jointAnglesDegrees = {NAN}; },
         "each joint angle must be from -360 to 360 degrees"},
        {"NineStrakes", [](FabricationSettings& s) { s.strakes = 9; }, "the number of strakes must be from 1 to 8"},
        {"SheetOfNoWidth", [](FabricationSettings& s) { s.sheet = StockSheet{0, 3000}; },
         "the stock sheet must be more than 0 and at most 20000 mm each way"},
        {"NegativeGap", [](FabricationSettings& s) { s.sheet = StockSheet{}; s.sheetGap = -1; },
         "the gap from the sheet's edges must not be negative"},
        {"GapEatsTheSheet", [](FabricationSettings& s) { s.sheet = StockSheet{1000, 2000}; s.sheetGap = 500; },
         "the gap from the sheet's edges leaves nothing of the sheet"},
    };
    EXPECT_EQ(Validate({}), std::nullopt);
    for (const Case& c : cases) {
        FabricationSettings s;
        c.set(s);
        EXPECT_EQ(Validate(s).value_or("accepted"), c.message) << c.name;
        try {
            Make(Medium(), s);
            ADD_FAILURE() << c.name << ": made plates";
        } catch (const FabricationError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
}

// Settings that are sound alone but not for this piece.
TEST(MakeFabrication, RefusesSettingsThePieceCannotTake) {
    struct Case {
        const char* name;
        CalcState st;
        FabricationSettings settings;
        std::string messageStart;
    };
    FabricationSettings narrow = Division(8, 1);
    narrow.allowanceJointStart = 60;
    narrow.allowanceJointEnd = -60;
    FabricationSettings crossing;
    crossing.allowanceUpper = 100;
    const std::vector<Case> cases{
        {"EightPlatesNarrowerThanTheirLaps", test::CalculatedDefaultWithHeight(300), narrow, "8 plates around make a plate "},
        {"UpperLapBeyondTheEdgesRadius", test::Calculated(1, 100, 1000, 400, 5, 10), crossing,
         "the allowance on the upper edge (100.0 mm with half the kerf) would make that edge cross itself"},
    };
    for (const Case& c : cases) {
        try {
            Make(c.st, c.settings);
            ADD_FAILURE() << c.name << ": made plates";
        } catch (const FabricationError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.messageStart.size()), c.messageStart) << c.name << ": " << e.what();
        }
    }
}

FabricationSettings ShopSettings() {
    FabricationSettings s;
    s.sheet = StockSheet{1500, 3000};
    s.allowanceJointEnd = 10;  // a lap on one side of every joint
    return s;
}

void Describe(const Fabrication& f) {
    std::printf("division %d around x %d strakes, all fit %d, sheet use %.3f\n", f.division.joints, f.division.strakes,
                f.allFit ? 1 : 0, f.blankUse);
    for (const CutPlate& p : f.plates)
        std::printf("  %s: blank %.0f x %.0f, on the sheet %.0f x %.0f at %.1f deg\n", p.name.c_str(), p.blank.width,
                    p.blank.height, p.fit->rectangle.width, p.fit->rectangle.height, p.fit->rectangle.angle * 180 / kPi);
}

// With a sheet and no division the choice is the fewest plates that all fit: every smaller
// division has a plate that does not.
TEST(Choice, TakesTheFewestPlatesThatFit) {
    const CalcState st = Medium();
    const Fabrication f = Make(st, ShopSettings());
    Describe(f);
    ASSERT_TRUE(f.allFit);
    for (const CutPlate& p : f.plates) EXPECT_TRUE(p.fit->fits) << p.name;
    EXPECT_GT(f.blankUse, 0.3);
    EXPECT_LT(f.blankUse, 1);
    for (int strakes = 1; strakes <= kMaxStrakes; ++strakes)
        for (int joints = 1; joints <= kMaxJoints; ++joints) {
            if (joints * strakes >= f.division.Plates()) continue;
            FabricationSettings s = ShopSettings();
            s.joints = joints;
            s.strakes = strakes;
            const Fabrication smaller = Make(st, s);
            EXPECT_FALSE(smaller.allFit) << joints << " x " << strakes;
            ASSERT_TRUE(smaller.smallestFitting.has_value());
            EXPECT_EQ(smaller.smallestFitting->joints, f.division.joints);
            EXPECT_EQ(smaller.smallestFitting->strakes, f.division.strakes);
        }
}

// The 5 m piece: its lines alone are longer than the sheet, so no plate of eight around fits and
// the choice must take strakes.
TEST(Choice, TheFiveMetrePieceNeedsStrakes) {
    const CalcState st = FiveMetre();
    FabricationSettings eight = ShopSettings();
    eight.joints = 8;
    eight.strakes = 1;
    const Fabrication around = Make(st, eight);
    EXPECT_FALSE(around.allFit);
    ASSERT_TRUE(around.smallestFitting.has_value());
    EXPECT_GT(around.smallestFitting->strakes, 1);

    // Nor do two or three rings of eight: the rings on the high side are too wide.
    for (const int rings : {2, 3}) {
        FabricationSettings s = ShopSettings();
        s.joints = 8;
        s.strakes = rings;
        EXPECT_FALSE(Make(st, s).allFit) << rings;
    }
    const Fabrication f = Make(st, ShopSettings());
    Describe(f);
    ASSERT_TRUE(f.allFit);
    EXPECT_GT(f.division.strakes, 1);
    EXPECT_EQ(f.division.joints, around.smallestFitting->joints);
    EXPECT_EQ(f.division.strakes, around.smallestFitting->strakes);
}


// Strakes each with their own plates and joints, staggered.

bool Same(const SpacePoint& a, const SpacePoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Where a point of a plate's bare outline lies on the rolled piece: its bottom chain maps onto
// rolled.lower, its top chain (run back) onto rolled.upper, point for point and linearly between.
std::optional<SpacePoint> OnPiece(const CutPlate& plate, PlanePoint p) {
    const std::size_t n = plate.bare.size() / 2;
    const auto onChain = [&](const Polyline& chain, const std::vector<SpacePoint>& space) -> std::optional<SpacePoint> {
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const double step = Distance(chain[i], chain[i + 1]);
            const double f = ((p.x - chain[i].x) * (chain[i + 1].x - chain[i].x) +
                              (p.y - chain[i].y) * (chain[i + 1].y - chain[i].y)) / (step * step);
            if (f < -1e-9 || f > 1 + 1e-9 || Distance(p, Along(chain[i], chain[i + 1], f)) > 1e-7) continue;
            const SpacePoint& a = space[i];
            const SpacePoint& b = space[i + 1];
            return SpacePoint{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
        }
        return std::nullopt;
    };
    const Polyline bottom(plate.bare.begin(), plate.bare.begin() + static_cast<long>(n));
    const Polyline top(plate.bare.rbegin(), plate.bare.rbegin() + static_cast<long>(n));
    if (auto q = onChain(bottom, plate.rolled.lower)) return q;
    if (auto q = onChain(top, plate.rolled.upper)) return q;
    // On a joint: the first or last line of the plate.
    if (auto q = onChain({bottom.front(), top.front()}, {plate.rolled.lower.front(), plate.rolled.upper.front()})) return q;
    return onChain({bottom.back(), top.back()}, {plate.rolled.lower.back(), plate.rolled.upper.back()});
}

struct StaggerCase {
    std::string name;
    CalcState st;
    std::function<void(FabricationSettings&)> set;
    std::vector<int> around;  // plates per strake, bottom to top
};

class StaggeredStrakes : public testing::TestWithParam<StaggerCase> {};

// Every strake closes its ring (its plates meet joint to joint round the piece, the last at the
// first), neighbouring strakes share their seam's points bit for bit, no two joints of
// neighbouring strakes lie closer than the offset on the rolled piece, and the match marks of
// every joint and strake seam pair up at one point of the piece.
TEST_P(StaggeredStrakes, CloseTheirRingsShareTheirSeamsAndKeepTheOffset) {
    const StaggerCase& c = GetParam();
    FabricationSettings s;
    c.set(s);
    const Fabrication f = Make(c.st, s);
    const double offset = s.jointOffset.value_or(DefaultJointOffset(c.st.S));
    const int strakes = static_cast<int>(c.around.size());
    ASSERT_EQ(f.division.strakes, strakes);
    std::vector<std::vector<const CutPlate*>> rings(c.around.size());
    int number = 0;
    for (const CutPlate& plate : f.plates) {
        ++number;
        EXPECT_EQ(plate.name, "Dn" + ShortestText(c.st.Dn) + " Dv" + ShortestText(c.st.Dv) + " H" + ShortestText(c.st.H) +
                                  " деталь " + std::to_string(number) + " из " + std::to_string(f.plates.size()));
        ASSERT_LT(plate.ring, strakes);
        EXPECT_EQ(plate.column, static_cast<int>(rings[static_cast<std::size_t>(plate.ring)].size())) << plate.name;
        rings[static_cast<std::size_t>(plate.ring)].push_back(&plate);
        EXPECT_GT(ShoelaceArea(plate.outline), 0) << plate.name;
    }
    for (int r = 0; r < strakes; ++r) {
        const auto& ring = rings[static_cast<std::size_t>(r)];
        ASSERT_EQ(static_cast<int>(ring.size()), c.around[static_cast<std::size_t>(r)]) << r;
        EXPECT_EQ(f.division.Around(r), c.around[static_cast<std::size_t>(r)]);
        // The ring closes: each plate starts where the one before ends, the first where the last
        // ends; on the lowest, centred on the origin, its plates' plan angles make one turn.
        double turn = 0;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const RolledPlate& p = ring[k]->rolled;
            const RolledPlate& next = ring[(k + 1) % ring.size()]->rolled;
            EXPECT_TRUE(Same(p.lower.back(), next.lower.front())) << ring[k]->name;
            EXPECT_TRUE(Same(p.upper.back(), next.upper.front())) << ring[k]->name;
            for (std::size_t i = 1; i < p.lower.size(); ++i)
                turn += std::remainder(std::atan2(p.lower[i].y, p.lower[i].x) - std::atan2(p.lower[i - 1].y, p.lower[i - 1].x),
                                       2 * kPi);
        }
        if (r == 0) {
            EXPECT_NEAR(turn, 2 * kPi, 1e-9);
        }
    }
    for (int r = 1; r < strakes; ++r) {
        // The seam's points: the tops of the strake below are the bottoms of the one above.
        std::vector<SpacePoint> below, above;
        std::vector<SpacePoint> jointsBelow, jointsAbove;
        for (const CutPlate* p : rings[static_cast<std::size_t>(r) - 1]) {
            below.insert(below.end(), p->rolled.upper.begin(), p->rolled.upper.end() - 1);
            jointsBelow.push_back(p->rolled.upper.front());
        }
        for (const CutPlate* p : rings[static_cast<std::size_t>(r)]) {
            above.insert(above.end(), p->rolled.lower.begin(), p->rolled.lower.end() - 1);
            jointsAbove.push_back(p->rolled.lower.front());
        }
        ASSERT_EQ(below.size(), above.size()) << r;
        for (const SpacePoint& q : above)
            EXPECT_TRUE(std::any_of(below.begin(), below.end(), [&](const SpacePoint& b) { return Same(b, q); }))
                << "strake seam " << r;
        double least = INFINITY;
        for (const SpacePoint& a : jointsBelow)
            for (const SpacePoint& b : jointsAbove) least = std::min(least, Distance(a, b));
        EXPECT_GE(least, offset) << "strake seam " << r;
    }
    // Match marks: each label twice, at one point of the piece.
    std::map<std::string, std::vector<SpacePoint>> marks;
    for (const CutPlate& plate : f.plates)
        for (const MatchMark& m : plate.marks) {
            const std::optional<SpacePoint> at = OnPiece(plate, m.from);
            ASSERT_TRUE(at.has_value()) << plate.name << " mark " << m.label << " is on no edge";
            marks[m.label].push_back(*at);
        }
    int seams = 0;
    for (int r = 0; r + 1 < strakes; ++r) seams += c.around[static_cast<std::size_t>(r)];
    EXPECT_EQ(marks.size(), f.plates.size() + static_cast<std::size_t>(seams));
    for (const auto& [label, at] : marks) {
        ASSERT_EQ(at.size(), 2u) << label;
        EXPECT_LT(Distance(at[0], at[1]), 1e-6) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Divisions, StaggeredStrakes,
    testing::Values(
        StaggerCase{"EightAroundFourStrakesHalfAPlate", FiveMetre(),
                    [](FabricationSettings& s) { s.joints = 8; s.strakes = 4; }, {8, 8, 8, 8}},
        StaggerCase{"TenEightSixUpwards", FiveMetre(), [](FabricationSettings& s) { s.platesPerStrake = {10, 8, 6}; },
                    {10, 8, 6}},
        StaggerCase{"ElevenInThreeAtTheirOwnHeights", FiveMetre(),
                    [](FabricationSettings& s) {
                        s.platesPerStrake = {11, 11, 11};
                        s.strakeHeightsMm = {650, 1300};
                        s.allowanceJointStart = 10;
                    },
                    {11, 11, 11}},
        // As the choice of a division for the steel sets them for the 5 m piece on 1500 x 3000.
        StaggerCase{"TenInThreeAtSeamsTheChoiceSets", FiveMetre(),
                    [](FabricationSettings& s) {
                        s.joints = 10;
                        s.strakeHeightsMm = {550, 1486};
                        s.allowanceJointStart = 10;
                    },
                    {10, 10, 10}},
        StaggerCase{"OneRingEachTurnedHalfRound", Medium(), [](FabricationSettings& s) { s.joints = 1; s.strakes = 3; },
                    {1, 1, 1}},
        StaggerCase{"OwnJointsPerStrake", Medium(),
                    [](FabricationSettings& s) { s.jointAnglesByStrake = {{180, 0}, {90, 200, 300}}; }, {2, 3}},
        StaggerCase{"SeamElsewhereWiderOffset", Medium(),
                    [](FabricationSettings& s) {
                        s.platesPerStrake = {4, 5};
                        s.seamAngleDegrees = 30;
                        s.jointOffset = 110;  // of the 115 mm four and five around can keep here
                    },
                    {4, 5}}),
    [](const testing::TestParamInfo<StaggerCase>& row) { return row.param.name; });

// A strake asked alone whether it fits the sheet answers as the whole division made from the
// bottom does, whenever the strakes below it fit: the 5 m piece on 1500 x 3000 with a 10 mm lap,
// the middle strake's seam above stepped through where its plates stop fitting, each count of
// its own and all alike.
TEST(StrakeFits, AnswersAsTheDivisionMadeFromTheBottom) {
    const CalcState st = FiveMetre();
    const LineDeveloper develop = EqualAngleDeveloper(PieceCircles(st));
    int fit = 0, misfit = 0;
    for (const std::vector<int>& around : {std::vector<int>{10, 10, 10}, std::vector<int>{14, 12, 8}})
        for (const double lower : {242.0, 466.0})
            for (double upper = lower + 600; upper <= 2100; upper += 150) {
                FabricationSettings s;
                s.sheet = StockSheet{1500, 3000};
                s.allowanceJointStart = 10;
                s.platesPerStrake = around;
                s.strakeHeightsMm = {lower, upper};
                int fromBottom = 0;
                try {
                    fromBottom = StrakesFitting(st, develop, kHalfCount, s);
                } catch (const FabricationError&) {
                    continue;
                }
                if (fromBottom < 1) continue;  // the strake below does not fit
                SCOPED_TRACE(testing::Message() << around[0] << " " << lower << " " << upper);
                const bool alone = StrakeFits(st, develop, kHalfCount, s, 1);
                EXPECT_EQ(alone, fromBottom > 1);
                ++(alone ? fit : misfit);
            }
    // Both answers come up.
    EXPECT_GT(fit, 0);
    EXPECT_GT(misfit, 0);
}

// Divisions made through one strip cache, in turn: each the same as made without it, whether
// its joints are those of the division before (other seams) or not (other counts).
TEST(StripCache, MakesEveryDivisionAsWithoutIt) {
    const CalcState st = FiveMetre();
    const LineDeveloper develop = EqualAngleDeveloper(PieceCircles(st));
    StripCache cache;
    struct Step {
        std::vector<int> around;
        std::vector<double> heights;
    };
    for (const Step& step : {Step{{14, 12, 8}, {242, 1150}}, Step{{14, 12, 8}, {242, 1332}}, Step{{10, 10, 10}, {550, 1486}},
                             Step{{10, 10, 10}, {500, 1400}}, Step{{14, 12, 8}, {242, 1150}}}) {
        FabricationSettings s;
        s.sheet = StockSheet{1500, 3000};
        s.allowanceJointStart = 10;
        s.platesPerStrake = step.around;
        s.strakeHeightsMm = step.heights;
        const std::optional<Fabrication> cached = FittingFabrication(st, develop, kHalfCount, s, &cache);
        const std::optional<Fabrication> plain = FittingFabrication(st, develop, kHalfCount, s);
        ASSERT_EQ(cached.has_value(), plain.has_value());
        if (!plain) continue;
        ASSERT_EQ(cached->plates.size(), plain->plates.size());
        for (std::size_t i = 0; i < plain->plates.size(); ++i) {
            const Polyline& a = cached->plates[i].outline;
            const Polyline& b = plain->plates[i].outline;
            ASSERT_EQ(a.size(), b.size()) << step.around[0] << " " << i;
            for (std::size_t k = 0; k < a.size(); ++k) {
                EXPECT_EQ(a[k].x, b[k].x) << step.around[0] << " " << i << " " << k;
                EXPECT_EQ(a[k].y, b[k].y) << step.around[0] << " " << i << " " << k;
            }
            EXPECT_EQ(cached->plates[i].marks.size(), plain->plates[i].marks.size());
        }
    }
}

// Equal counts: every other strake turned by half a plate, so its joints stand midway between
// the ones below.
TEST(StaggeredStrakes, EqualCountsTurnEveryOtherStrakeByHalfAPlate) {
    FabricationSettings s;
    s.joints = 8;
    s.strakes = 4;
    const Fabrication f = Make(FiveMetre(), s);
    ASSERT_EQ(f.plates.size(), 32u);
    ASSERT_EQ(f.rings.size(), 4u);
    const auto jointAngle = [&](int ring, int k) {
        const JointedStrip& strip = f.rings[static_cast<std::size_t>(ring)];
        return strip.strip.lines[strip.jointLines[static_cast<std::size_t>(k)]].lowerAngle;
    };
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(std::remainder(jointAngle(0, k) - (kPi + 2 * kPi * k / 8), 2 * kPi), 0, 1e-9) << k;
        for (int ring = 1; ring < 4; ++ring) {
            const double turn = ring % 2 == 1 ? kPi / 8 : 0;
            EXPECT_NEAR(std::remainder(jointAngle(ring, k) - jointAngle(0, k) - turn, 2 * kPi), 0, 1e-9) << ring << " " << k;
        }
    }
}

// Joints the user gives in line across strakes are refused with the seam and the distance,
// unless the offset is 0; an offset the counts cannot keep is refused the same way.
TEST(StaggeredStrakes, JointsTooCloseAreRefusedUnlessTheOffsetIsZero) {
    FabricationSettings s;
    s.jointAnglesDegrees = {90, 270};
    s.strakes = 3;
    try {
        Make(Medium(), s);
        ADD_FAILURE() << "joints in line accepted";
    } catch (const FabricationError& e) {
        EXPECT_EQ(e.Problem().kind, ProblemKind::CrossJoints);
        EXPECT_EQ(e.Problem().count, 1);
        EXPECT_EQ(e.Problem().value, 0);
        EXPECT_EQ(e.Problem().limit, 100);  // 5 x 3 mm is less than the least default
    }
    s.jointOffset = 0;
    EXPECT_EQ(Make(Medium(), s).plates.size(), 9u);

    // 24 around the default piece: half a plate on the strake seam is under 20 mm.
    FabricationSettings many;
    many.joints = 24;
    many.strakes = 2;
    const CalcState small = test::Calculated(0.5, 200, 400, 300, 15, 20);
    try {
        Make(small, many);
        ADD_FAILURE() << "joints 26 mm apart accepted";
    } catch (const FabricationError& e) {
        EXPECT_EQ(e.Problem().kind, ProblemKind::CrossJoints);
        EXPECT_GT(e.Problem().value, 15);
        EXPECT_LT(e.Problem().value, 20);
    }
    many.jointOffset = 15;
    EXPECT_EQ(Make(small, many).plates.size(), 48u);
}

// Strake heights along the line 6-A6: the first strake's seam joint (the seam is its first
// joint) is exactly that long, and equal shares without heights.
TEST(StaggeredStrakes, StrakeSeamsStandAtTheHeightsGiven) {
    const CalcState st = FiveMetre();
    const PieceCircles piece(st);
    for (const double h : {300.0, 1000.0, 1800.0})
        EXPECT_NEAR(HeightOfShare(piece, ShareAtHeight(piece, h)), h, 1e-9) << h;
    FabricationSettings s;
    s.platesPerStrake = {8, 8, 10};
    s.strakeHeightsMm = {600, 1250};
    const Fabrication f = Make(st, s);
    ASSERT_EQ(f.plates.size(), 26u);
    const RolledPlate& first = f.plates[0].rolled;
    EXPECT_NEAR(Distance(first.lower.front(), first.upper.front()), 600, 1e-6);
    const RolledPlate& second = f.plates[8].rolled;
    // The second strake starts off the seam: its seam points lie on the plane through 1250 mm.
    const double top = HeightOfShare(piece, f.division.shares[1]);
    EXPECT_NEAR(top, 1250, 1e-6);
    EXPECT_GT(Distance(second.lower.front(), second.upper.front()), 0);
    try {
        s.strakeHeightsMm = {600, 2500};
        Make(st, s);
        ADD_FAILURE() << "a height above the piece accepted";
    } catch (const FabricationError& e) {
        EXPECT_EQ(e.Problem().kind, ProblemKind::StrakeHeightRange);
        EXPECT_EQ(e.Problem().value, 2500);
    }
}

}  // namespace
}  // namespace zem
