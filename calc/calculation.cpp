#include "calc/calculation.h"

namespace zem {

void RunGeometrySteps(CalcState& st) {
    StepNeutralDiameters(st);
    StepChords(st);
    StepTrueLengths(st);
    StepPlacement(st);
}

// Each value goes into results the moment it exists, so a caller that catches a failure sees
// exactly the steps that were reached; a display step runs only after its values.
void RunPatternSteps(const CalcState& st, DisplaySteps& display, CalcResults* results) {
    CalcResults local;
    CalcResults& out = results != nullptr ? *results : local;
    out = CalcResults{};

    const SizeResult size = StepTypeAndSize(st);
    out.size = size;
    display.ShowTypeAndSize(size);

    const MassResult blank = StepBlank(st, size);
    out.blank = blank;

    const double half = StepHalfPatternArea(st);
    out.halfPatternArea = half;
    const MassResult pattern = StepPatternMasses(st, half);
    out.pattern = pattern;

    display.ShowReference(blank, pattern);
    display.ShowMarking(st);
}

void OpredTipaRazv(CalcState& st, DisplaySteps& display, CalcResults* results) {
    if (results != nullptr) *results = CalcResults{};
    RunGeometrySteps(st);
    RunPatternSteps(st, display, results);
}

}  // namespace zem
