#include "calc/neutral.h"

#include "calc/calculation.h"
#include "calc/fp_error.h"

namespace zem {

// The decimal bounds and coefficients are used as written: they are the empirical table the
// pattern was always computed with, and a ratio on a bound must fall where the table puts it.
double NeutralFactor(double e) {
    double x = 0.5;
    if (e >= 0.1 && e <= 0.8) x = 0.1239 * e + 0.3151;
    if (e > 0.8 && e <= 4) {
        x = ((0.0024 * e) * e) * e - (0.025 * e) * e;
        x = x + 0.0903 * e;
        x = x + 0.353;
    }
    if (e > 4 && e <= 10) x = 0.0329 * CheckedLn(e) + 0.4235;
    if (e > 10) x = 0.5;
    return Stored(x);
}

double NeutralDiameter(const CalcState& st, double D) {
    const double r = Stored(D / 2 - st.S);  // inner radius of the bend
    const double e = CheckedDiv(r, st.S);   // relative bend radius
    const double x = NeutralFactor(e);
    return Stored((x * st.S + r) * 2);
}

void StepNeutralDiameters(CalcState& st) {
    st.DvNeutral = NeutralDiameter(st, st.Dv);
    st.DnNeutral = NeutralDiameter(st, st.Dn);
}

}  // namespace zem
