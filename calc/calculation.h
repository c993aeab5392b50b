#pragma once
// The development calculation as a sequence of named steps over CalcState, and the driver
// OpredTipaRazv that runs them in order with the window's display steps interleaved:
//
//   1 neutral diameters  2 chords  3 true lengths  4 placement of the half pattern
//   5 type decision (picture)  6 overall-size labels          -> DisplaySteps::ShowTypeAndSize
//   7 blank area and masses  8 pattern area and masses
//   9 reference text                                          -> DisplaySteps::ShowReference
//  10 marking-dimensions text                                 -> DisplaySteps::ShowMarking
//
// Any step may throw FloatingPointError; the state then holds this calculation's values up to
// the failure and the previous values beyond it, and no later display step runs.

#include <optional>

#include "calc/calc_state.h"

namespace zem {

// Steps 5: the outline shape and the overall size, from fixed points of the pattern.
struct SizeResult {
    int DevType = 0;  // 1: YN[6] < YV[6]; 2 otherwise (equality included)
    double B1 = 0;    // overall width of the whole pattern, mm
    double B2 = 0;    // overall height from the level of point 0, mm
};

// Steps 7 and 8: an area in mm^2 and its masses in kg.
struct MassResult {
    double Area = 0;
    double MassSteel = 0;
    double MassAl = 0;
    double MassCu = 0;
};

// The values of one calculation that are not kept in CalcState. A step that was not reached
// leaves its member empty.
struct CalcResults {
    std::optional<SizeResult> size;
    std::optional<MassResult> blank;
    std::optional<double> halfPatternArea;
    std::optional<MassResult> pattern;  // Area is PatternArea = 2 * HalfPatternArea
};

// What the window (or another front end) shows between the computing steps.
class DisplaySteps {
public:
    virtual ~DisplaySteps() = default;
    // Steps 5 and 6: show the picture of size.DevType, then LabelB1 and LabelB2.
    virtual void ShowTypeAndSize(const SizeResult& size) = 0;
    // Step 9: LabelSpravka.
    virtual void ShowReference(const MassResult& blank, const MassResult& pattern) = 0;
    // Step 10: LabelSpravka1.
    virtual void ShowMarking(const CalcState& state) = 0;
};

// A DisplaySteps that shows nothing (command line, benchmarks, tests).
class NoDisplay final : public DisplaySteps {
public:
    void ShowTypeAndSize(const SizeResult&) override {}
    void ShowReference(const MassResult&, const MassResult&) override {}
    void ShowMarking(const CalcState&) override {}
};

// The individual steps, in the order the driver runs them.
void StepNeutralDiameters(CalcState& st);   // 1: DvNeutral, then DnNeutral
void StepChords(CalcState& st);             // 2: ChordV, then ChordN
void StepTrueLengths(CalcState& st);        // 3: LL[1]..LL[13]
void StepPlacement(CalcState& st);          // 4: point 1, A1, point 2, A2, ... A6
SizeResult StepTypeAndSize(const CalcState& st);                        // 5
MassResult StepBlank(const CalcState& st, const SizeResult& size);      // 7
double StepHalfPatternArea(const CalcState& st);                        // 8, the twelve triangles
MassResult StepPatternMasses(const CalcState& st, double halfPatternArea);  // 8, doubled + masses

// Runs steps 1..10. results, when given, receives every value as soon as it is computed, so a
// caller that catches a failure knows exactly which steps were reached.
void OpredTipaRazv(CalcState& st, DisplaySteps& display, CalcResults* results = nullptr);

// The two halves of OpredTipaRazv, which runs the first and then the second.
// Steps 1..4: neutral diameters, chords, true lengths, placement; fills the state.
void RunGeometrySteps(CalcState& st);
// Steps 5..10 over points already placed: type and size, blank, pattern, with the display
// steps between them. results, when given, is cleared first and then filled as OpredTipaRazv
// fills it.
void RunPatternSteps(const CalcState& st, DisplaySteps& display, CalcResults* results = nullptr);

}  // namespace zem
