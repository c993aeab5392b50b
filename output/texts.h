#pragma once
// The result texts of the window, UTF-8, lines separated by a carriage return alone ('\r').

#include <string>

#include "calc/calc_state.h"
#include "calc/calculation.h"

namespace zem {

std::string LabelB1Text(double B1);  // FormatFixed(B1, 9, 2)
std::string LabelB2Text(double B2);
// Six lines: blank area (m^2) and masses, pattern area and masses.
std::string LabelSpravkaText(const MassResult& blank, const MassResult& pattern);
// Eight lines: LL1..LL13 in pairs, then the two chords.
std::string LabelSpravka1Text(const CalcState& st);

}  // namespace zem
