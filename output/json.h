#pragma once
// The JSON object vokrazv prints: the inputs, the state, the results of the calculation, the
// window's texts and, when made, the pattern's accuracy figures and sizes.

#include <optional>
#include <string>

#include "calc/calc_state.h"
#include "calc/calculation.h"
#include "pattern/pattern.h"

namespace zem {

struct JsonReport {
    const CalcState* state = nullptr;      // required
    const CalcResults* results = nullptr;  // required
    std::optional<std::string> error;      // the calculation's failure
    std::optional<std::string> labelB1, labelB2, labelSpravka, labelSpravka1;
    std::optional<std::string> scriptName;
    const Pattern* pattern = nullptr;         // the refined pattern, when it was made
    std::optional<std::string> patternError;  // why it could not be made
    // Why the piece refuses the plate settings, so that no pattern is made (the run is refused).
    std::optional<std::string> fabricationRefused;
    std::optional<std::string> foldOver;      // why the pattern folds over itself, when it does
};

// One object, two-space indent, keys in a fixed order, numbers as the shortest text that
// reads back as the same double (locale-free), ending with a line feed.
std::string JsonText(const JsonReport& report);

// An order of several pieces (MakeOrder): its lines ("Order"), every plate with its name,
// short mark and piece ("Plates"), and the nesting of them all ("Nesting", as in JsonText).
std::string OrderJsonText(const Pattern& pattern);

}  // namespace zem
