#include "calc/development.h"

#include <cstddef>

#include "calc/fp_error.h"

namespace zem {

int DevelopmentType(const CalcState& st) { return st.YN[6] < st.YV[6] ? 1 : 2; }

double WidestLowerX(const CalcState& st) {
    double widest = st.XN[1];
    for (std::size_t k = 2; k <= 6; ++k)
        if (st.XN[k] > widest) widest = st.XN[k];
    return widest;
}

// Type 1 is widest at the seam ends of the lower edge and highest at A6; type 2 is highest at
// point 6 and widest part way along the lower edge. The size is read from those points only,
// not from a bounding box of all of them.
SizeResult StepTypeAndSize(const CalcState& st) {
    SizeResult r;
    r.DevType = DevelopmentType(st);
    if (r.DevType == 1) {
        r.B1 = Stored(2 * st.XN[6]);
        r.B2 = st.YV[6];
    } else {
        r.B1 = Stored(2 * WidestLowerX(st));
        r.B2 = st.YN[6];
    }
    return r;
}

void TriangleArea(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                  double& Area) {
    const double l1 = CheckedSqrt((X1 - X2) * (X1 - X2) + (Y1 - Y2) * (Y1 - Y2));
    const double l2 = CheckedSqrt((X2 - X3) * (X2 - X3) + (Y2 - Y3) * (Y2 - Y3));
    const double l3 = CheckedSqrt((X3 - X1) * (X3 - X1) + (Y3 - Y1) * (Y3 - Y1));
    const double q = Stored((l1 + l2 + l3) / 2);
    // No guard: for collinear vertices the product is zero or, by rounding, slightly negative,
    // and a negative product is the invalid operation of a flat triangle.
    Area = CheckedSqrt((q - l1) * q * (q - l2) * (q - l3));
}

MassResult Masses(double area, double S) {
    MassResult m;
    m.Area = area;
    m.MassSteel = Stored(area * S * kDensitySteel / 1000);
    m.MassAl = Stored(area * S * kDensityAl / 1000);
    m.MassCu = Stored(area * S * kDensityCu / 1000);
    return m;
}

MassResult StepBlank(const CalcState& st, const SizeResult& size) {
    return Masses(Stored(size.B1 * size.B2), st.S);
}

// The twelve triangles of the half, each between two consecutive lines L1..L13 and a chord:
// 0-A-1, A-1-A1, then for j = 1..5 the triangle j, j+1, Aj before Aj, Aj+1, j+1.
double StepHalfPatternArea(const CalcState& st) {
    double sum = 0;
    double area = 0;
    TriangleArea(0, 0, 0, st.LL[1], st.XN[1], st.YN[1], area);
    sum = Stored(sum + area);
    TriangleArea(0, st.LL[1], st.XN[1], st.YN[1], st.XV[1], st.YV[1], area);
    sum = Stored(sum + area);
    for (std::size_t j = 1; j <= 5; ++j) {
        TriangleArea(st.XN[j], st.YN[j], st.XN[j + 1], st.YN[j + 1], st.XV[j], st.YV[j], area);
        sum = Stored(sum + area);
        TriangleArea(st.XV[j], st.YV[j], st.XV[j + 1], st.YV[j + 1], st.XN[j + 1], st.YN[j + 1],
                     area);
        sum = Stored(sum + area);
    }
    return sum;
}

MassResult StepPatternMasses(const CalcState& st, double halfPatternArea) {
    return Masses(Stored(halfPatternArea * 2), st.S);
}

}  // namespace zem
