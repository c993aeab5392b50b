#pragma once
// The neutral layer of a rolled shell: the diameter whose length the sheet keeps when bent.

#include "calc/calc_state.h"

namespace zem {

// Distance of the neutral layer from the inner surface, as a fraction of the thickness, for
// the relative bend radius e = r / S. The factor jumps at every bound: 0.1 belongs to the
// range above it, 0.8, 4 and 10 to the range below.
double NeutralFactor(double e);

// Diameter of the neutral layer of a section of outer diameter D rolled from sheet st.S.
double NeutralDiameter(const CalcState& st, double D);

}  // namespace zem
