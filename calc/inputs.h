#pragma once
// Reading the six design inputs: the locale-independent number conversion, the six input
// tests in the order the Calculate command applies them, the angle conversion and the hidden
// credit. The window and the command line both walk the same table.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calc/calc_state.h"

namespace zem {

// A text that is not a number in the accepted form. what() is
// "'<text>' is not a valid floating point value" with the whole text in place.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
};

// Converts a box's text with the point as decimal mark, whatever the process locale.
// Accepted: leading blanks (space only), optional sign, digits, optional point and digits,
// optional exponent (E or e, optional sign, digits), trailing blanks; at least one digit or
// the point before the exponent ("." is 0). Throws ConversionError for any other text and
// FloatingPointError(Overflow) for a value beyond the largest double; a value below the
// smallest becomes zero.
double ConvertNumber(std::string_view text);

enum class InputBox { S, Dv, Dn, H, Alfa, E };

// One input: its box, the CalcState field the converted value is stored in before the test,
// the test (true means the command stops) and the message shown when it stops.
struct InputTest {
    InputBox box;
    const char* boxName;  // "EditS", "EditDv", ...
    double CalcState::*field;
    bool (*stops)(const CalcState& st);
    const char* message;  // UTF-8, lines separated by '\r'
};

// The six tests in command order: S, Dv, Dn, H, Alfa (degrees), E (Alfa in radians).
const std::array<InputTest, 6>& InputTests();

// Alfa := Alfa * pi / 180, in place; done between the tests of Alfa and E.
void AlfaToRadians(CalcState& st);
// The angle of a converted state back in degrees, for showing it.
double AlfaDegrees(const CalcState& st);

inline constexpr double kCreditTrigger = 8264;
// S + Dv + Dn + H + E, added in this order, equals the trigger exactly.
bool CreditTriggered(const CalcState& st);

// One Obrab step: converts text (may throw as ConvertNumber does, leaving the field as it
// was), stores the value in its field, and returns the test's verdict (true: stop).
bool ApplyInput(CalcState& st, const InputTest& test, std::string_view text);

// The box texts of one Calculate command, by box.
struct InputTexts {
    std::string S = "0.5", Dv = "200", Dn = "400", H = "300", Alfa = "15", E = "20";
    const std::string& Text(InputBox box) const;
};

// Outcome of reading all six inputs (everything of the Calculate command before the lock).
struct ReadInputsOutcome {
    bool accepted = false;              // all six passed: the calculation may run
    const InputTest* failed = nullptr;  // the test that stopped the command, if any
};

// Converts, stores and tests the six texts in command order, converting Alfa to radians
// between the tests of Alfa and E. Stops at the first failed test (returned) and throws
// ConversionError / FloatingPointError for a text that is not a number; in every case the
// fields read so far stay stored, exactly as the window leaves them.
ReadInputsOutcome ReadInputs(CalcState& st, const InputTexts& texts);

}  // namespace zem
