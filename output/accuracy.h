#pragma once
// How far the 12-division pattern (the window's, marked out with dividers) is from the refined
// development that the cutting outputs are built from.

#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "calc/refined.h"

namespace zem {

struct EdgeAccuracy {
    double neutralLength = 0;       // pi x the neutral diameter, mm
    double divisionLength = 0;      // 12 chords of the 12-division pattern, mm
    double refinedLength = 0;       // polyline through all refined points of the whole edge, mm
    double divisionShortfall = 0;   // neutralLength - divisionLength, mm
    double refinedShortfall = 0;    // neutralLength - refinedLength, mm
};

struct AccuracyReport {
    int N = 0;             // divisions per circle of the refined development
    bool goalMet = false;  // the refinement reached kRefinedGoalMm
    EdgeAccuracy lower;
    EdgeAccuracy upper;
    double largestShift = 0;   // largest distance of a 12-division point from its refined place, mm
    std::string shiftPoint;    // the name of that point ("6", "A6", ...)
};

// st: a completely calculated state; refined: ComputeRefined(st) or DevelopRefined(st, n).
AccuracyReport MakeAccuracyReport(const CalcState& st, const RefinedDevelopment& refined);

// The report in Russian, one statement per line, numbers through FormatFixed(v, 9, 2).
std::vector<std::string> AccuracyLines(const AccuracyReport& report);
// The same lines, each ended with '\n'.
std::string AccuracyText(const AccuracyReport& report);

}  // namespace zem
