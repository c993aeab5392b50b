#pragma once
// The pattern as a whole: its outline shape, its overall size, and the areas and masses of
// the blank and of the pattern.

#include "calc/calc_state.h"
#include "calc/calculation.h"

namespace zem {

// Material densities in grams per cubic millimetre (7.85, 2.71 and 8.8 g/cm^3).
inline constexpr double kDensitySteel = 0.00785;
inline constexpr double kDensityAl = 0.00271;
inline constexpr double kDensityCu = 0.0088;

// 1 when the upper edge ends higher at the seam than the lower edge (YN[6] < YV[6]), else 2.
int DevelopmentType(const CalcState& st);
// The largest of XN[1..6], found from XN[1] by taking each later value that is greater: the
// half-width of a type-2 pattern, whose widest point need not be the last one.
double WidestLowerX(const CalcState& st);

// Area of the triangle with the given vertices by Heron's formula, written to Area once at
// the end. A product under the root that is negative (a triangle flat to rounding) throws
// FloatingPointError(InvalidOperation) and leaves Area as it was.
void TriangleArea(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                  double& Area);

// Area and masses of a sheet of the given area (mm^2) and thickness S (mm), masses in kg.
MassResult Masses(double area, double S);

}  // namespace zem
