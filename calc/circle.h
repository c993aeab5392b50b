#pragma once
// The intersection of two circles in the pattern plane, the one construction from which the
// half pattern is laid out.

namespace zem {

// Centres closer than this to one vertical line make the radical-line form divide by
// (nearly) zero; the first centre is then moved to the right by kGuardShift.
inline constexpr double kGuardWidth = 0.000001;
inline constexpr double kGuardShift = 0.0001;
// Shifted circles that miss each other by no more than the shift are taken as touching: the
// shift itself may have pulled two touching circles apart by that much.
inline constexpr double kTouchTolerance = kGuardShift;

// The two meeting points of two circles, labelled by height: yU >= yL.
struct CirclePoints {
    double xU, yU;
    double xL, yL;
};

// The meeting points of the circle of radius R1 about (X1, Y1) and that of radius R2 about
// (X2, Y2), by the radical line x = K + M*y and a quadratic in y, exactly as the formulas are
// written. X1 must not equal X2. Throws FloatingPointError when the circles do not meet.
CirclePoints RadicalLinePoints(double R1, double X1, double Y1, double R2, double X2, double Y2);

// The same two points constructed along the line of centres (distance to the common chord and
// the half chord), accurate for any direction of that line. Circles that miss touching by no
// more than touchTolerance give the touching point twice; circles further apart throw the
// invalid operation. Level candidates: the left one is the upper.
CirclePoints LineOfCentresPoints(double R1, double X1, double Y1, double R2, double X2, double Y2,
                                 double touchTolerance = kTouchTolerance);

// The candidate lying further counterclockwise about the first centre, whose height is Y1
// (the four selection tests in their order).
void SelectCandidate(const CirclePoints& p, double Y1, double& X, double& Y);

// The meeting point of two circles that lies further counterclockwise about the first centre.
// Writes X and Y together, once, on success; when the circles do not meet it throws
// FloatingPointError(InvalidOperation) and leaves X and Y as they were.
void CircleIntersection(double R1, double X1, double Y1, double R2, double X2, double Y2,
                        double& X, double& Y);

}  // namespace zem
