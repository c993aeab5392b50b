#pragma once
// The division of both neutral circles into twelve 30-degree divisions: the chord of one
// division and the true lengths in space of the thirteen triangulation lines L1..L13.

#include "calc/calc_state.h"

namespace zem {

// 15 degrees in radians, held at full precision; its sine is taken for every chord.
inline constexpr double kHalfDivision = 0.26179938779914943653;

// Chord of a 30-degree arc of a circle of the given diameter: diameter * sin 15 degrees.
double DivisionChord(double diameter);

// True length of line Lk (k = 1..13) between its lower and its upper end, from DvNeutral,
// DnNeutral, Alfa (radians), H and E of st.
double TrueLength(const CalcState& st, int k);

}  // namespace zem
