#include "calc/circle.h"

#include <algorithm>
#include <cmath>

#include "calc/fp_error.h"

namespace zem {

// Subtracting the two circle equations gives the radical line x = K + M*y; substituting it
// into the first circle gives a*y^2 + b*y + c = 0. Every named value is rounded to double as it
// is formed and checked there: an infinity is the overflow, a NaN the invalid operation, and
// the square root of a negative discriminant (circles that do not meet) the invalid operation.
CirclePoints RadicalLinePoints(double R1, double X1, double Y1, double R2, double X2, double Y2) {
    const double M = CheckedDiv(Y1 - Y2, X2 - X1);
    const double K = CheckedDiv(R1 * R1 - R2 * R2 - X1 * X1 - Y1 * Y1 + X2 * X2 + Y2 * Y2,
                                2 * X2 - 2 * X1);
    const double a = Stored(M * M + 1);
    const double b = Stored(2 * (K * M - M * X1 - Y1));
    const double c = Stored(K * K - 2 * K * X1 + X1 * X1 + Y1 * Y1 - R1 * R1);
    const double d = Stored(b * b - 4 * a * c);
    const double root = CheckedSqrt(d);
    // a >= 1, so the two quotients keep the order of their numerators: yU >= yL.
    const double yU = CheckedDiv(-b + root, 2 * a);
    const double yL = CheckedDiv(-b - root, 2 * a);
    const double xU = Stored(M * yU + K);
    const double xL = Stored(M * yL + K);
    return {xU, yU, xL, yL};
}

// The foot of the common chord lies at the distance a from the first centre along the line
// of centres, and the two points lie h either side of it, h = sqrt(R1^2 - a^2). Nothing here is
// divided by a small difference of coordinates, so the points are accurate to a few units in
// the last place of the radii whatever the direction of the line of centres.
CirclePoints LineOfCentresPoints(double R1, double X1, double Y1, double R2, double X2, double Y2,
                                 double touchTolerance) {
    const double dx = Stored(X2 - X1);
    const double dy = Stored(Y2 - Y1);
    const double L = CheckedSqrt(dx * dx + dy * dy);
    // Concentric circles have no pair of meeting points; the radical-line form would divide
    // zero by zero here.
    if (L == 0) throw FloatingPointError(FpFault::InvalidOperation);
    // (R1 - R2)(R1 + R2) rather than R1^2 - R2^2: no cancellation when the radii are close.
    const double a = Stored(0.5 * (L + CheckedDiv((R1 - R2) * (R1 + R2), L)));
    // (R1 - a)(R1 + a) keeps the relative accuracy of R1 - a for a short half chord.
    const double h2 = Stored((R1 - a) * (R1 + a));
    double h = 0;
    if (h2 > 0) {
        h = CheckedSqrt(h2);
    } else if (h2 < 0) {
        // Apart from each other (L > R1 + R2) or one inside the other (L < |R1 - R2|): by how
        // much. Up to the tolerance the gap can be the work of the guard's shift alone, and
        // the circles count as touching; beyond it they do not meet.
        const double miss = std::max(L - (R1 + R2), std::fabs(R1 - R2) - L);
        if (!(miss <= touchTolerance)) throw FloatingPointError(FpFault::InvalidOperation);
    }
    const double ux = dx / L;  // unit vector from the first centre towards the second
    const double uy = dy / L;
    const double footX = Stored(X1 + a * ux);
    const double footY = Stored(Y1 + a * uy);
    // The two points, left and right of the line of centres; labelled by height below.
    const double x1 = Stored(footX - h * uy);
    const double y1 = Stored(footY + h * ux);
    const double x2 = Stored(footX + h * uy);
    const double y2 = Stored(footY - h * ux);
    // Level candidates (centres on one vertical line, met by the fine developments): the left
    // one counts as upper, so that a pair level with the first centre yields the point at
    // 180 degrees, the further counterclockwise.
    if (y1 > y2 || (y1 == y2 && x1 <= x2)) return {x1, y1, x2, y2};
    return {x2, y2, x1, y1};
}

// The four tests, in their order, each overwriting what an earlier one chose. With yU >= yL
// exactly one candidate results: below the centre the one with the larger x, around it the
// upper one, above it the one with the smaller x, i.e. the point further counterclockwise.
void SelectCandidate(const CirclePoints& p, double Y1, double& X, double& Y) {
    double x = p.xU;
    double y = p.yU;
    if (Y1 > p.yU && Y1 > p.yL) {
        if (p.xU > p.xL) {
            x = p.xU;
            y = p.yU;
        } else {
            x = p.xL;
            y = p.yL;
        }
    }
    if (Y1 >= p.yU && Y1 <= p.yL) {
        x = p.xL;
        y = p.yL;
    }
    if (Y1 >= p.yL && Y1 <= p.yU) {
        x = p.xU;
        y = p.yU;
    }
    if (Y1 < p.yU && Y1 < p.yL) {
        if (p.xU > p.xL) {
            x = p.xL;
            y = p.yL;
        } else {
            x = p.xU;
            y = p.yU;
        }
    }
    X = x;
    Y = y;
}

void CircleIntersection(double R1, double X1, double Y1, double R2, double X2, double Y2,
                        double& X, double& Y) {
    CirclePoints p{};
    if (std::fabs(X1 - X2) < kGuardWidth) {
        // Centres on (nearly) one vertical line: the radical line would be horizontal and the
        // form x = K + M*y divides by X2 - X1. The first centre is moved right by 0.0001 and
        // those shifted circles are solved. The radical-line form would still divide by the
        // shift: M ~ -1e4 * (Y1 - Y2), the discriminant cancels terms near 1e28 and the point
        // loses about 0.001 mm, which the later intersections of the placement amplify to
        // about 0.7 mm for a 3 m piece. Constructed along the line of centres instead, the same
        // shifted circles give their points to a few units in the last place; what is left
        // is the later intersections' own rounding, under 1e-7 mm on every piece tried.
        const double shiftedX1 = Stored(X1 + kGuardShift);
        p = LineOfCentresPoints(R1, shiftedX1, Y1, R2, X2, Y2);
    } else {
        p = RadicalLinePoints(R1, X1, Y1, R2, X2, Y2);
    }
    SelectCandidate(p, Y1, X, Y);
}

}  // namespace zem
