#include "calc/refined.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/circle.h"
#include "calc/convergence.h"
#include "calc/fp_error.h"
#include "calc/strip.h"

namespace zem {

// Worked along the line of centres rather than through the radical line x = K + M*y: that form
// divides by X2 - X1, which is nearly zero whenever the two centres stand almost on one vertical
// line; with hundreds of thin triangles per edge this happens all the time. The circles must
// really meet here: no touching tolerance, since no guard has shifted a centre.
PlanePoint RefinedCircleIntersection(double r1, PlanePoint c1, double r2, PlanePoint c2) {
    const CirclePoints candidates = LineOfCentresPoints(r1, c1.x, c1.y, r2, c2.x, c2.y, 0);
    PlanePoint out;
    SelectCandidate(candidates, c1.y, out.x, out.y);
    return out;
}

namespace {

FlatStrip EqualAngleStrip(const CalcState& st, int n) {
    return LayFlat(EqualAngleLines(PieceCircles(st), 0, std::numbers::pi, n / 2));
}

RefinedDevelopment FromStrip(FlatStrip strip, int n) {
    RefinedDevelopment dev;
    dev.N = n;
    dev.lower = std::move(strip.lower);
    dev.upper = std::move(strip.upper);

    const std::size_t perDivision = static_cast<std::size_t>(n / 12);
    for (std::size_t k = 0; k <= 6; ++k) {
        dev.lowerDivision[k] = dev.lower[k * perDivision];
        dev.upperDivision[k] = dev.upper[k * perDivision];
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        dev.lowerDivision[6 + k] = Mirror(dev.lowerDivision[k]);
        dev.upperDivision[6 + k] = Mirror(dev.upperDivision[k]);
    }
    return dev;
}

}  // namespace

RefinedDevelopment DevelopRefined(const CalcState& st, int n) {
    if (n < kRefinedMinDivisions || n % 12 != 0)
        throw std::invalid_argument("the number of divisions must be a positive multiple of 12");
    return FromStrip(EqualAngleStrip(st, n), n);
}

RefinedDevelopment ComputeRefined(const CalcState& st) {
    ConvergedStrip converged =
        Converge([&st](int n) { return EqualAngleStrip(st, n); }, std::numbers::pi * st.DnNeutral,
                 std::numbers::pi * st.DvNeutral, 12, kRefinedMaxDivisions);
    RefinedDevelopment dev = FromStrip(std::move(converged.strip), converged.N);
    static_cast<ConvergenceFigures&>(dev) = converged;
    return dev;
}

}  // namespace zem
