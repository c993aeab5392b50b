#include "calc/lengths.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "calc/calculation.h"
#include "calc/fp_error.h"

namespace zem {

double DivisionChord(double diameter) {
    return Stored(std::sin(kHalfDivision) * diameter);
}

namespace {

// The differences of the ends of one line in the piece: X of the x coordinates, Y the square
// of the difference of the y coordinates (in its factored form), Z the height of the upper end.
struct LineTerms {
    double X, Y, Z;
};

// The trigonometric values of the division are the decimals the table has always used
// (0.4330127 for sqrt(3)/4 and so on), not exact values: they differ from them by under 5e-8
// relative, which moves a length by under 0.000001 mm at the default sizes, and keeping them
// keeps every length equal to the established marking dimensions to the last digit.
// c and s are cos Alfa and sin Alfa, taken once for all thirteen lines.
LineTerms Terms(const CalcState& st, double c, double s, int k) {
    const double d = st.DvNeutral;
    const double D = st.DnNeutral;
    const double E = st.E;
    const double H = st.H;
    switch (k) {
    case 1: return {0.5 * D - c * (0.5 * d) + E, 0, s * d + H};
    case 2: return {0.4330127 * D - c * (0.5 * d) + E, 0.0625 * D * D, s * d + H};
    case 3:
        return {0.4330127 * D - c * (0.4330127 * d) + E, (D - d) * 0.0625 * (D - d),
                s * (0.9330127 * d) + H};
    case 4:
        return {0.25 * D - c * (0.4330127 * d) + E,
                (1.7320508 * D - d) * 0.0625 * (1.7320508 * D - d), s * (0.9330127 * d) + H};
    case 5:
        return {0.25 * D - c * (0.25 * d) + E, (D - d) * 0.1875 * (D - d), s * (0.75 * d) + H};
    case 6:
        return {c * (0.25 * d) - E, (D - 0.8660254 * d) * 0.25 * (D - 0.8660254 * d),
                s * (0.75 * d) + H};
    case 7: return {E, (D - d) * 0.25 * (D - d), s * (0.5 * d) + H};
    case 8:
        return {0.25 * D - E, (0.8660254 * D - d) * 0.25 * (0.8660254 * D - d),
                s * (0.5 * d) + H};
    case 9:
        return {0.25 * D - c * (0.25 * d) - E, (D - d) * 0.1875 * (D - d), s * (0.25 * d) + H};
    case 10:
        return {0.4330127 * D - c * (0.25 * d) - E,
                (0.57735027 * D - d) * 0.1875 * (0.57735027 * D - d), s * (0.25 * d) + H};
    case 11:
        return {0.4330127 * D - c * (0.4330127 * d) - E, (D - d) * 0.0625 * (D - d),
                s * (0.066987298 * d) + H};
    case 12:
        return {0.5 * D - c * (0.4330127 * d) - E, 0.0625 * d * d, s * (0.066987298 * d) + H};
    case 13: return {0.5 * D - c * (0.5 * d) - E, 0, H};
    default: throw std::out_of_range("TrueLength: line number outside 1..13");
    }
}

double Length(const CalcState& st, double c, double s, int k) {
    const LineTerms t = Terms(st, c, s, k);
    // A sum of squares cannot be negative; a NaN or an infinity here comes from inputs beyond
    // about 1e154 mm and is reported as the invalid operation or overflow it is.
    return CheckedSqrt(t.X * t.X + t.Y + t.Z * t.Z);
}

}  // namespace

double TrueLength(const CalcState& st, int k) {
    return Length(st, std::cos(st.Alfa), std::sin(st.Alfa), k);
}

void StepChords(CalcState& st) {
    st.ChordV = DivisionChord(st.DvNeutral);
    st.ChordN = DivisionChord(st.DnNeutral);
}

void StepTrueLengths(CalcState& st) {
    const double c = std::cos(st.Alfa);
    const double s = std::sin(st.Alfa);
    for (int k = 1; k <= 13; ++k) st.LL[static_cast<std::size_t>(k)] = Length(st, c, s, k);
}

}  // namespace zem
