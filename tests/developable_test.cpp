// The developable development: its rulings, its flat pattern against exact cone developments,
// its named points and bend lines, and where no smooth band exists.
#include "calc/developable.h"
#include "calc/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/refined.h"
#include "tests/test_support.h"

namespace zem {
namespace {


struct Piece {
    const char* name;
    double S, Dv, Dn, H, alfa, E;
};

CalcState Of(const Piece& p) { return test::Calculated(p.S, p.Dv, p.Dn, p.H, p.alfa, p.E); }

// Pieces with a smooth band: the window's default, the ones the shop figures were measured on,
// a negative angle, parallel planes with an offset, and an angle so small that a construction
// dividing by sin Alfa would have lost its digits.
const Piece kSmooth[] = {
    {"Default", 0.5, 200, 400, 300, 15, 20},
    {"LowH100Type2", 0.5, 200, 400, 100, 15, 20},
    {"Alfa60", 0.5, 200, 400, 300, 60, 20},
    {"Alfa64NearTheLimit", 0.5, 200, 400, 300, 64, 20},
    {"Large20Degrees", 4, 2000, 5000, 1200, 20, 60},
    {"Large25DegreesBigOffset", 5, 2500, 6000, 2000, 25, 500},
    {"Small60DegreesFlat", 1, 100, 600, 30, 60, 270},
    {"NegativeAlfa", 0.5, 200, 400, 300, -20, 20},
    {"ParallelWithOffset", 0.5, 200, 400, 300, 0, 60},
    {"AlfaOneNanoDegree", 0.5, 200, 400, 300, 1e-9, 20},
};

struct V3 {
    double x, y, z;
};
V3 Sub(const SpacePoint& a, const SpacePoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(const V3& a) { return std::sqrt(Dot(a, a)); }

class SmoothBand : public testing::TestWithParam<Piece> {};

// The plane through each ruling and the lower circle's tangent must also contain the upper
// circle's tangent (it touches the surface all along the ruling), and both circles must lie on
// one side of it (the outer band, not the crossed one). s(t) must rise from 0 to pi, and t(s)
// must undo it.
TEST_P(SmoothBand, RulingsAreTangentPlanesOfTheOuterBand) {
    const PieceCircles piece(Of(GetParam()));
    ASSERT_EQ(DevelopableBand(piece), BandReach::Smooth);
    const double size = piece.rn + piece.h;
    double previous = -1;
    for (int i = 0; i <= 360; ++i) {
        const double t = kPi * i / 360;
        const double s = UpperAngleOfRuling(piece, t);
        EXPECT_GT(s, previous) << "t " << t;
        previous = s;
        EXPECT_NEAR(LowerAngleOfRuling(piece, s), t, 1e-12) << "t " << t;
        const SpaceLine line = RulingFromLower(piece, t);
        const V3 lowerTangent{-std::sin(t), std::cos(t), 0};
        const V3 upperTangent{-piece.cosA * std::sin(s), std::cos(s), -piece.sinA * std::sin(s)};
        const V3 ruling = Sub(line.upper, line.lower);
        const V3 normal = Cross(lowerTangent, ruling);
        EXPECT_LT(std::fabs(Dot(normal, upperTangent)) / Norm(normal), 1e-12) << "t " << t;
        // Both circles on one side: signed distances of 72 points of each, in mm.
        double lowest = 0;
        double highest = 0;
        for (int k = 0; k < 72; ++k) {
            const double a = 2 * kPi * k / 72;
            for (const SpacePoint& q : {piece.Lower(a), piece.Upper(a)}) {
                const double d = Dot(normal, Sub(q, line.lower)) / Norm(normal);
                lowest = std::min(lowest, d);
                highest = std::max(highest, d);
            }
        }
        EXPECT_TRUE(lowest > -1e-9 * size || highest < 1e-9 * size) << "t " << t;
    }
    EXPECT_EQ(UpperAngleOfRuling(piece, 0), 0);
    EXPECT_EQ(UpperAngleOfRuling(piece, kPi), kPi);
}

// Rulings include every division angle exactly, no edge step spans more than 2 pi / n, and the
// strip stands in the refined development's frame.
TEST_P(SmoothBand, NamedRulingsStepsAndFrame) {
    const CalcState st = Of(GetParam());
    const int n = 120;
    const DevelopableDevelopment dev = DevelopDevelopable(st, n);
    const std::vector<SpaceLine>& lines = dev.strip.lines;
    for (std::size_t k = 0; k <= 6; ++k) {
        EXPECT_NEAR(lines[dev.lowerIndex[k]].lowerAngle, kPi * static_cast<double>(k) / 6, 1e-15);
        // A ruling to an upper division angle within 1e-7 rad of a lower division's ruling is
        // that ruling (at Alfa 1e-9 degrees they are 1e-11 rad apart).
        EXPECT_NEAR(lines[dev.upperIndex[k]].upperAngle, kPi * static_cast<double>(k) / 6, 1e-7);
        EXPECT_EQ(dev.bendLines[k].from.x, dev.lowerDivision[k].x);
        EXPECT_EQ(dev.bendLines[k].to.y, dev.strip.upper[dev.lowerIndex[k]].y);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].lowerAngle - lines[i - 1].lowerAngle, 2 * kPi / n * (1 + 1e-12));
        EXPECT_LE(lines[i].upperAngle - lines[i - 1].upperAngle, 2 * kPi / n * (1 + 1e-12));
    }
    EXPECT_EQ(dev.strip.lower[0].x, 0);
    EXPECT_EQ(dev.strip.lower[0].y, 0);
    EXPECT_EQ(dev.strip.upper[0].x, 0);
    EXPECT_GT(dev.strip.upper[0].y, 0);
    EXPECT_GT(dev.strip.lower[1].x, 0);
    EXPECT_EQ(dev.lowerDivision[8].x, -dev.lowerDivision[2].x);
    EXPECT_EQ(dev.upperDivision[12].y, dev.upperDivision[6].y);
}

// The flat edges keep the neutral lengths, pi x the neutral diameters. Each flat edge is a chain
// of the circle's chords, so it is checked in two steps: the flat chain has the chords' total
// length to 1e-9 relative (what laying flat could lose), and that total falls short of the
// circle's half by no more than (2 pi / n)^2 / 24 relative, 1.1e-8 at n 12000 (steps no longer
// than 2 pi / n). Richardson's extrapolation would need the steps exactly halved, which the
// spacing between division rulings does not give. A finer n would not help the first step: on
// the piece near the limit the steps by the seam shrink to 0.0005 mm at n 48000, and the rounding
// of each laid point (1e-13 mm) then lengthens the chain by 8e-9 relative.
TEST_P(SmoothBand, EdgeLengthsArePiTimesNeutralDiameters) {
    const CalcState st = Of(GetParam());
    const int n = 12000;
    const FlatStrip strip = DevelopableStrip(PieceCircles(st), n);
    const double rn = st.DnNeutral / 2;
    const double rv = st.DvNeutral / 2;
    double lowerChords = 0;
    double upperChords = 0;
    for (std::size_t i = 1; i < strip.lines.size(); ++i) {
        lowerChords += 2 * rn * std::sin((strip.lines[i].lowerAngle - strip.lines[i - 1].lowerAngle) / 2);
        upperChords += 2 * rv * std::sin((strip.lines[i].upperAngle - strip.lines[i - 1].upperAngle) / 2);
    }
    EXPECT_NEAR(PolylineLength(strip.lower) / lowerChords, 1, 1e-9);
    EXPECT_NEAR(PolylineLength(strip.upper) / upperChords, 1, 1e-9);
    const double bound = (2 * kPi / n) * (2 * kPi / n) / 24;
    for (double ratio : {lowerChords / (kPi * rn), upperChords / (kPi * rv)}) {
        EXPECT_LE(ratio, 1 + 1e-15);
        EXPECT_GE(ratio, 1 - bound);
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, SmoothBand, testing::ValuesIn(kSmooth),
                         [](const testing::TestParamInfo<Piece>& p) { return std::string(p.param.name); });

// A state with the given neutral circles directly, for pieces constructed in space.
CalcState Circles(double rn, double rv, double alfa, double h, double e) {
    CalcState st;
    st.DnNeutral = 2 * rn;
    st.DvNeutral = 2 * rv;
    st.Alfa = alfa;
    st.H = h;
    st.E = e;
    return st;
}

// Two circles on one cone with apex V: the exact development. Each generator keeps its length
// from V, and the flat angle between generators is the integral of |(P - V) x P'| / |P - V|^2
// over the lower angle (Simpson's rule in long double, far finer than the tolerance).
struct ConeCase {
    const char* name;
    CalcState st;
    V3 apex;
};

ConeCase ParallelWithOffset() {
    // Parallel circles: P + lambda (Q - P) with lambda = rn / (rn - rv) is one point for all t.
    const double rn = 200, rv = 100, h = 300, e = 60;
    const double lambda = rn / (rn - rv);
    return {"ParallelCirclesWithOffset", Circles(rn, rv, 0, h, e), {-lambda * e, 0, lambda * h}};
}

// An oblique cone over the lower circle with apex V in the plane y = 0 has a second family of
// circular sections, the antiparallel ones: through X1 on the generator to (rn, 0, 0) and X2 on
// the one to (-rn, 0, 0) with |V X1| |V B1| = |V X2| |V B2|, the four points being concyclic.
ConeCase TiltedSection(const char* name, double vx, double vz, double toX2) {
    const double rn = 200;
    const V3 v{vx, 0, vz};
    const double toB1 = std::hypot(rn - vx, vz);
    const double toB2 = std::hypot(-rn - vx, vz);
    const double toX1 = toX2 * toB2 / toB1;
    const V3 x1{vx + toX1 * (rn - vx) / toB1, 0, vz - toX1 * vz / toB1};
    const V3 x2{vx + toX2 * (-rn - vx) / toB2, 0, vz - toX2 * vz / toB2};
    // X1 is the upper circle's point A (angle 0), X2 its seam point.
    const double rv = std::hypot(x1.x - x2.x, x1.z - x2.z) / 2;
    const double alfa = std::atan2(x1.z - x2.z, x1.x - x2.x);
    return {name, Circles(rn, rv, alfa, x2.z, -(x1.x + x2.x) / 2), v};
}

class ConeDevelopment : public testing::TestWithParam<ConeCase> {};

TEST_P(ConeDevelopment, MatchesTheExactConeAndRulingsPassThroughItsApex) {
    const ConeCase& c = GetParam();
    const PieceCircles piece(c.st);
    ASSERT_EQ(DevelopableBand(piece), BandReach::Smooth);
    const SpacePoint v{c.apex.x, c.apex.y, c.apex.z};
    // Rulings through the apex: its distance from each ruling's line.
    for (int i = 0; i <= 36; ++i) {
        const SpaceLine line = RulingFromLower(piece, kPi * i / 36);
        const V3 dir = Sub(line.upper, line.lower);
        EXPECT_LT(Norm(Cross(Sub(v, line.lower), dir)) / Norm(dir), 1e-9) << "t " << kPi * i / 36;
    }
    // Quadrilaterals between generators of a cone are plane, so the strip is the cone's
    // development of the inscribed polygon: the flat angle of a step is that of its chord, short
    // of the arc's by its cube / 24. At n 36000 the sum stays below 1e-7 mm on these cones.
    {
        const int n = 36000;
        const DevelopableDevelopment dev = DevelopDevelopable(c.st, n);
        const long double rho0 = Distance(piece.Lower(0), v);
        long double phi = 0;
        long double previousT = 0;
        auto rate = [&](long double t) {
            const SpacePoint p = piece.Lower(static_cast<double>(t));
            const V3 d = Sub(p, v);
            const V3 tangent{-piece.rn * std::sin(static_cast<double>(t)), piece.rn * std::cos(static_cast<double>(t)), 0};
            return static_cast<long double>(Norm(Cross(d, tangent)) / Dot(d, d));
        };
        for (std::size_t i = 0; i < dev.strip.lines.size(); i += 97) {
            const SpaceLine& line = dev.strip.lines[i];
            const long double t = line.lowerAngle;
            const int steps = 2000;
            const long double h = (t - previousT) / steps;
            long double sum = 0;
            for (int j = 0; j <= steps; ++j)
                sum += (j == 0 || j == steps ? 1 : (j % 2 ? 4 : 2)) * rate(previousT + h * j);
            phi += sum * h / 3;
            previousT = t;
            const double rho = Distance(line.lower, v);
            const double rhoUpper = Distance(line.upper, v);
            const double sn = static_cast<double>(std::sin(phi));
            const double cs = static_cast<double>(std::cos(phi));
            const PlanePoint lower{rho * sn, static_cast<double>(rho0) - rho * cs};
            const PlanePoint upper{rhoUpper * sn, static_cast<double>(rho0) - rhoUpper * cs};
            EXPECT_LT(Distance(dev.strip.lower[i], lower), 1e-6) << "n " << n << " line " << i;
            EXPECT_LT(Distance(dev.strip.upper[i], upper), 1e-6) << "n " << n << " line " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cones, ConeDevelopment,
                         testing::Values(ParallelWithOffset(),
                                         TiltedSection("TiltedSectionLeaningToSeam", -100, 900, 500),
                                         TiltedSection("TiltedSectionLeaningAway", 100, 900, 500)),
                         [](const testing::TestParamInfo<ConeCase>& p) { return std::string(p.param.name); });

// A right frustum (Alfa 0, E 0) lies flat as an annular sector about the apex's image on the y
// axis; its marked lines are its bend lines and every bend between neighbouring lines is the
// same, the angle between the cone's tangent planes.
TEST(RightFrustum, AnnularSectorEqualBendsAndNoMarkedLineDeviation) {
    const CalcState st = test::Calculated(0.5, 200, 400, 300, 0, 0);
    const double rn = st.DnNeutral / 2;
    const double rv = st.DvNeutral / 2;
    const double apexHeight = st.H * rn / (rn - rv);
    const double slant = std::hypot(rn, apexHeight);
    // The strip develops the inscribed polygon (see the cone test): at n 72000 it is within
    // 3e-7 mm of the sector (1.1e-6 at n 36000).
    const DevelopableDevelopment dev = DevelopDevelopable(st, 72000);
    for (std::size_t i = 0; i < dev.strip.lines.size(); i += 97) {
        const double sweep = dev.strip.lines[i].lowerAngle * rn / slant;
        const PlanePoint lower{slant * std::sin(sweep), slant - slant * std::cos(sweep)};
        const double r = slant * rv / rn;
        const PlanePoint upper{r * std::sin(sweep), slant - r * std::cos(sweep)};
        EXPECT_LT(Distance(dev.strip.lower[i], lower), 1e-6) << i;
        EXPECT_LT(Distance(dev.strip.upper[i], upper), 1e-6) << i;
    }
    EXPECT_LT(LargestMarkedLineDeviationDeg(dev), 1e-9);
    // Tangent plane normals (cos t sin b, sin t sin b, cos b), b the angle of the generators to
    // the base: neighbours 30 degrees apart make acos(sin^2 b cos 30 + cos^2 b).
    const double b = std::atan2(apexHeight, rn);
    const double expected =
        std::acos(std::sin(b) * std::sin(b) * std::cos(kPi / 6) + std::cos(b) * std::cos(b)) * 180 / kPi;
    const std::vector<double> bends = BendAnglesDeg(PieceCircles(st), {0, kPi / 6, kPi / 3, kPi / 2, 2 * kPi / 3, 5 * kPi / 6, kPi});
    ASSERT_EQ(bends.size(), 6u);
    for (double bend : bends) EXPECT_NEAR(bend, expected, 1e-9);
}

// The pieces the shop figures were measured on: how far the refined equal-angle pattern's named
// points lie from the developable ones, and how far its marked lines k-Ak turn from the true bend
// lines. An independent model put them at 0.9 / 1.8 mm (Alfa 60), up to 5, 4.5 and 7.9 mm, and
// 8 to 23 degrees.
struct ShopCase {
    Piece piece;
    double lowerMm, upperMm;  // largest named-point distances, lower and upper edge
    double deviationDeg;
};

TEST(ShopFigures, RefinedPatternAgainstDevelopable) {
    const ShopCase cases[] = {
        {{"Alfa60", 0.5, 200, 400, 300, 60, 20}, 0.9, 1.77, 8.25},
        {{"Large20Degrees", 4, 2000, 5000, 1200, 20, 60}, 3.98, 5.06, 9.69},
        {{"Large25DegreesBigOffset", 5, 2500, 6000, 2000, 25, 500}, 3.58, 4.50, 7.67},
        {{"Small60DegreesFlat", 1, 100, 600, 30, 60, 270}, 7.86, 7.43, 23.76},
    };
    for (const ShopCase& c : cases) {
        const CalcState st = Of(c.piece);
        const RefinedDevelopment refined = DevelopRefined(st, 1440);
        const DevelopableDevelopment dev = DevelopDevelopable(st, 1440);
        double lower = 0;
        double upper = 0;
        for (std::size_t k = 0; k < 13; ++k) {
            lower = std::max(lower, Distance(refined.lowerDivision[k], dev.lowerDivision[k]));
            upper = std::max(upper, Distance(refined.upperDivision[k], dev.upperDivision[k]));
        }
        EXPECT_NEAR(lower, c.lowerMm, 0.05) << c.piece.name;
        EXPECT_NEAR(upper, c.upperMm, 0.05) << c.piece.name;
        EXPECT_NEAR(LargestMarkedLineDeviationDeg(dev), c.deviationDeg, 0.05) << c.piece.name;
    }
}

// Where the upper circle's plane passes through the lower disc (H < tan Alfa (rn - E - rv cos
// Alfa)), or the base plane through the upper disc, no smooth band reaches the seam.
struct ReachCase {
    const char* name;
    CalcState st;
    BandReach expected;
};

// The default piece's neutral radii at Alfa (degrees) with H a factor of the limiting height.
CalcState AtLimit(double alfaDegrees, double factor) {
    const double rn = 199.75, rv = 99.75, e = 20;
    const double a = alfaDegrees * kPi / 180;
    return Circles(rn, rv, a, factor * std::tan(a) * (rn - e - rv * std::cos(a)), e);
}

TEST(BandReachTable, NonDevelopableCases) {
    const ReachCase cases[] = {
        {"Alfa66AtH300", Circles(199.75, 99.75, 66 * kPi / 180, 300, 20), BandReach::PlaneCutsLowerDisc},
        {"Alfa64AtH300", Circles(199.75, 99.75, 64 * kPi / 180, 300, 20), BandReach::Smooth},
        {"JustBelowTheLimitingHeight", AtLimit(40, 1 - 1e-9), BandReach::PlaneCutsLowerDisc},
        {"JustAboveTheLimitingHeight", AtLimit(40, 1 + 1e-9), BandReach::Smooth},
        {"VerticalUpperPlaneThroughLowerDisc", Circles(199.75, 99.75, kPi / 2, 300, 20),
         BandReach::PlaneCutsLowerDisc},
        {"NegativeAlfaUpperCircleDipsBelowBase", Circles(199.75, 99.75, -60 * kPi / 180, 100, 20),
         BandReach::PlaneCutsUpperDisc},
        // At H 200 the crossing line still cuts the lower disc (x 45.6); at H 600 it is clear of it.
        {"NegativeAlfaLineThroughLowerDisc", Circles(199.75, 99.75, -60 * kPi / 180, 200, 20),
         BandReach::PlaneCutsLowerDisc},
        {"NegativeAlfaClearOfBothDiscs", Circles(199.75, 99.75, -60 * kPi / 180, 600, 20), BandReach::Smooth},
    };
    for (const ReachCase& c : cases) {
        const PieceCircles piece(c.st);
        EXPECT_EQ(DevelopableBand(piece), c.expected) << c.name;
        if (c.expected != BandReach::Smooth) {
            EXPECT_THROW(DevelopDevelopable(c.st, 120), std::invalid_argument) << c.name;
        }
    }
}

}  // namespace
}  // namespace zem
