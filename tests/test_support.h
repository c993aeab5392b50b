#pragma once
// States for the tests, built the way the Calculate command builds them.

#include <string>

#include "calc/calc_state.h"
#include "calc/calculation.h"
#include "calc/inputs.h"

namespace zem::test {

// The six inputs as the Calculate command leaves them: Alfa converted to radians in place.
inline CalcState Inputs(double S, double Dv, double Dn, double H, double alfaDegrees, double E) {
    CalcState st;
    st.S = S;
    st.Dv = Dv;
    st.Dn = Dn;
    st.H = H;
    st.Alfa = alfaDegrees;
    AlfaToRadians(st);
    st.E = E;
    return st;
}

// Inputs, then the neutral diameters, chords, true lengths and the placement of the half.
inline CalcState Placed(double S, double Dv, double Dn, double H, double alfaDegrees, double E) {
    CalcState st = Inputs(S, Dv, Dn, H, alfaDegrees, E);
    RunGeometrySteps(st);
    return st;
}

// A complete calculation.
inline CalcState Calculated(double S, double Dv, double Dn, double H, double alfaDegrees, double E) {
    CalcState st = Inputs(S, Dv, Dn, H, alfaDegrees, E);
    NoDisplay none;
    OpredTipaRazv(st, none);
    return st;
}

// The window's default inputs with another height (H 100 turns the pattern into type 2).
inline CalcState CalculatedDefaultWithHeight(double H) { return Calculated(0.5, 200, 400, H, 15, 20); }

// The pieces most tests cut: a 3 m shell (S 3, Dv 1000, Dn 2000, H 800, Alfa 25, E 100) and the
// 5 m one (S 5, Dv 2500, Dn 6000, H 2000, Alfa 25, E 500), completely calculated.
inline CalcState ThreeMetrePiece() { return Calculated(3, 1000, 2000, 800, 25, 100); }
inline CalcState FiveMetrePiece() { return Calculated(5, 2500, 6000, 2000, 25, 500); }

// Windows-1251 text (its Cyrillic letters; the files write nothing else beyond ASCII) as UTF-8.
inline std::string FromCp1251(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        unsigned code = b;
        if (b >= 0xC0) code = 0x410 + (b - 0xC0u);
        else if (b == 0xA8) code = 0x401;
        else if (b == 0xB8) code = 0x451;
        if (code < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace zem::test
