#include "calc/inputs.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <system_error>

#include "calc/fp_error.h"

namespace zem {

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid floating point value") {}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exponent digits are accumulated only up to this magnitude. Any exponent beyond it already
// decides the result (overflow or zero) for every text shorter than about 10^15 characters,
// and the accumulator can never overflow an integer however many digits the text has.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// Decimal orders beyond which the value is certainly out of range: the largest double is
// about 1.8e308 (order 309) and half the smallest subnormal about 2.5e-324 (order -323).
// Inside these bounds std::from_chars decides, with correct rounding.
constexpr std::int64_t kOrderAboveAnyDouble = 310;
constexpr std::int64_t kOrderBelowAnyDouble = -330;

}  // namespace

double ConvertNumber(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Significant digits without leading zeros, and the decimal exponent of the last of them:
    // value = digits * 10^scale.
    std::string digits;
    std::int64_t scale = 0;
    bool sawMantissa = false;  // at least one digit or the point

    while (i < n && IsDigit(text[i])) {
        sawMantissa = true;
        if (!(digits.empty() && text[i] == '0')) digits.push_back(text[i]);
        ++i;
    }
    if (i < n && text[i] == '.') {
        sawMantissa = true;
        ++i;
        while (i < n && IsDigit(text[i])) {
            if (!(digits.empty() && text[i] == '0')) digits.push_back(text[i]);
            --scale;  // every fraction digit, leading zeros included, moves the point
            ++i;
        }
    }
    if (!sawMantissa) throw ConversionError(text);

    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        if (i >= n || !IsDigit(text[i])) throw ConversionError(text);
        while (i < n && IsDigit(text[i])) {
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (expNegative) exponent = -exponent;
    }

    while (i < n && text[i] == ' ') ++i;
    if (i != n) throw ConversionError(text);

    const double zero = negative ? -0.0 : 0.0;
    // Trailing zeros carry no value; dropping them keeps the text handed on short.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    if (digits.empty()) return zero;

    // Leading fraction zeros were skipped but still counted in scale, so the value is exactly
    // 0.digits * 10^order: order is the position of the first significant digit.
    const std::int64_t order = static_cast<std::int64_t>(digits.size()) + scale + exponent;
    if (order > kOrderAboveAnyDouble) throw FloatingPointError(FpFault::Overflow);
    if (order < kOrderBelowAnyDouble) return zero;

    // The canonical text "digits e k" has no sign, no point and an exponent that fits any
    // integer; from_chars reads it correctly rounded and never consults the process locale.
    const std::int64_t canonicalExponent = order - static_cast<std::int64_t>(digits.size());
    std::string canonical = std::move(digits);
    canonical += 'e';
    canonical += std::to_string(canonicalExponent);

    double value = 0;
    const std::errc ec =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), value).ec;
    if (ec == std::errc::result_out_of_range) {
        if (order > 0) throw FloatingPointError(FpFault::Overflow);
        return zero;  // underflow: below the smallest subnormal
    }
    if (ec != std::errc()) throw ConversionError(text);  // cannot happen after the check above
    return negative ? -value : value;
}

namespace {

// Each test returns true when the command has to stop. The comparisons are written exactly
// as the checks are stated, strict so that equality passes; in particular Dn - Dv is formed
// before it is compared, and 2.2 * S is the product of the two doubles, so S 0.5 with Dv 1.1
// passes (0.5 * 2.2 is exactly the double 1.1) while S 1.1 with Dv 2.42 stops.
const std::array<InputTest, 6> kInputTests{{
    {InputBox::S, "EditS", &CalcState::S, [](const CalcState& st) { return st.S < 0.1; },
     "Толщина материала \rдолжна быть не менее 0.1 мм!"},
    {InputBox::Dv, "EditDv", &CalcState::Dv,
     [](const CalcState& st) { return 2.2 * st.S > st.Dv; },
     "Необходимо увеличить \rменьший из диаметров!"},
    {InputBox::Dn, "EditDn", &CalcState::Dn,
     [](const CalcState& st) {
         const double difference = st.Dn - st.Dv;
         return 2 * st.S > difference;
     },
     "Необходимо увеличить \rбольший из диаметров!"},
    {InputBox::H, "EditH", &CalcState::H, [](const CalcState& st) { return 2 * st.S > st.H; },
     "Необходимо увеличить \rвысоту перехода!"},
    {InputBox::Alfa, "EditAlfa", &CalcState::Alfa,
     [](const CalcState& st) { return st.Alfa > 90; },  // still degrees here
     "Необходимо уменьшить \rугол наклона сечения!"},
    // Alfa is in radians by now. Written as "not (... >= E)" so that a NaN stops as well.
    {InputBox::E, "EditE", &CalcState::E,
     [](const CalcState& st) {
         const double reach = (st.Dn - std::cos(st.Alfa) * st.Dv) * 0.5;
         return !(reach >= st.E);
     },
     "Необходимо уменьшить\rсмещение центров сечений!"},
}};

}  // namespace

const std::array<InputTest, 6>& InputTests() { return kInputTests; }

void AlfaToRadians(CalcState& st) {
    // Alfa * pi / 180 in this order, which fixes the last bit of every ordinary angle; only for
    // |Alfa| beyond about 5.7e307 would the product overflow although the result does not.
    const double product = st.Alfa * std::numbers::pi;
    st.Alfa = std::isfinite(product) ? product / 180 : Stored(st.Alfa / 180 * std::numbers::pi);
}

double AlfaDegrees(const CalcState& st) { return st.Alfa * 180 / std::numbers::pi; }

bool CreditTriggered(const CalcState& st) {
    const double sum = st.S + st.Dv + st.Dn + st.H + st.E;
    return sum == kCreditTrigger;
}

bool ApplyInput(CalcState& st, const InputTest& test, std::string_view text) {
    const double value = ConvertNumber(text);  // throws before the field is touched
    st.*test.field = value;
    return test.stops(st);
}

const std::string& InputTexts::Text(InputBox box) const {
    switch (box) {
        case InputBox::S: return S;
        case InputBox::Dv: return Dv;
        case InputBox::Dn: return Dn;
        case InputBox::H: return H;
        case InputBox::Alfa: return Alfa;
        case InputBox::E: return E;
    }
    return S;  // unreachable: every enumerator is handled above
}

ReadInputsOutcome ReadInputs(CalcState& st, const InputTexts& texts) {
    for (const InputTest& test : InputTests()) {
        // The angle becomes radians after its own test and before E is even read, so a stop
        // at E (or a bad E text) leaves Alfa converted, as the window does.
        if (test.box == InputBox::E) AlfaToRadians(st);
        if (ApplyInput(st, test, texts.Text(test.box))) return {false, &test};
    }
    // The developer credit is deliberately not consulted here: it only shows a label and
    // must never keep a valid set of inputs from being calculated.
    return {true, nullptr};
}

}  // namespace zem
