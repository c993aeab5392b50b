#pragma once
// What the accuracy report says of the development that is cut: its convergence, how far the
// 12-division pattern lies from it, and the roll checks.
#include <string>
#include <vector>

#include "calc/calc_state.h"
#include "pattern/bend_lines.h"
#include "pattern/develop.h"
#include "pattern/plate.h"

namespace zem {

struct EdgeAccuracy {
    double neutralLength = 0;       // pi x the neutral diameter, mm
    double divisionLength = 0;      // 12 chords of the 12-division pattern, mm
    double refinedLength = 0;       // polyline through all refined points of the whole edge, mm
    double divisionShortfall = 0;   // neutralLength - divisionLength, mm
    double refinedShortfall = 0;    // neutralLength - refinedLength, mm
};

// How far the 12-division pattern (the window's, marked out with dividers) is from the refined
// development that is cut, and which tolerance the refinement reached.
struct AccuracyReport {
    int N = 0;                    // divisions per circle of the refined development
    bool goalMet = false;         // both tolerances of calc/convergence.h reached
    double outlineDeviation = 0;  // bound on the outline's distance from the converged one, mm
    double lengthError = 0;       // the larger edge length error against pi D, mm
    EdgeAccuracy lower;
    EdgeAccuracy upper;
    double largestShift = 0;   // largest distance of a 12-division point from its refined place, mm
    std::string shiftPoint;    // the name of that point ("6", "A6", ...)
};

// How far another pattern lies from the developable development, both laid in the same frame.
struct DistanceFromDevelopable {
    double namedPoints = 0;  // largest distance of a named point from its developable place, mm
    std::string namedPoint;  // the name of that point
    double edge = 0;  // largest distance of a vertex or chord midpoint of its edges from the developable edges, mm
    PlaneSize size;   // its own overall size (of its outline), mm
    double widthDifference = 0;   // its width less the developable's, mm
    double heightDifference = 0;  // its height less the developable's, mm
};

// The pattern rolled back onto the piece: how far its upper edge lands from the upper circle.
struct RollFigure {
    double upperMiss = 0;  // mm
    bool bendLinesCross = false;  // no smooth roll exists; upperMiss only says "far off"
};

// The row of the accuracy report that compares with the developable development.
struct DevelopableReport {
    bool smooth = false;  // a smooth developable band exists: the figures below the roll check are set
    DistanceFromDevelopable division;  // the 12-division pattern
    DistanceFromDevelopable refined;   // the refined equal-angle pattern
    double markedLineDeviationDeg = 0;  // largest angle between a marked line k-Ak and the bend line from k
    RollFigure cutRoll;      // the pattern that is cut
    RollFigure refinedRoll;  // the refined equal-angle pattern (the same as cutRoll in the fallback)
    std::vector<BendAngle> bendAngles;  // between successive bend lines, left seam to right seam
};


// Step 3: st a completely calculated state, dev made from it.
AccuracyReport MakeAccuracyReport(const CalcState& st, const CutDevelopment& dev);
// Step 3b: the comparison with the developable development and the roll checks. dev is the
// development that is cut; refined is the refined equal-angle one (the same as dev in the
// fallback).
DevelopableReport MakeDevelopableReport(const CalcState& st, const CutDevelopment& dev,
                                        const CutDevelopment& refined);

}  // namespace zem
