#pragma once
// The one record through which the window's commands and the numerical routines exchange
// the six design inputs and every stored result of a development calculation.
//
// Arrays are indexed by point number (1..6) and line number (1..13); index 0 is unused so
// that XN[k] is point k and LL[k] is line Lk, exactly as they are named on the drawing.

#include <array>

namespace zem {

struct CalcState {
    double S = 0;     // sheet thickness, mm
    double H = 0;     // height of A6 above the base plane, mm
    double Dv = 0;    // outer diameter of the upper (small) section, mm
    double Dn = 0;    // outer diameter of the lower (big) section, mm
    double Alfa = 0;  // degrees as typed, radians once the Calculate command has converted it
    double E = 0;     // offset of the section centres in plan, mm, positive towards the seam
    double DvNeutral = 0;
    double DnNeutral = 0;
    double ChordV = 0;  // chord of one 30-degree division of the upper neutral circle
    double ChordN = 0;  // chord of one 30-degree division of the lower neutral circle
    std::array<double, 7> XN{};  // lower points 1..6 in the pattern plane
    std::array<double, 7> YN{};
    std::array<double, 7> XV{};  // upper points A1..A6 in the pattern plane
    std::array<double, 7> YV{};
    std::array<double, 14> LL{};  // true lengths of L1..L13; LL[1] is also the y of point A
};

}  // namespace zem
