#include "calc/fp_error.h"

#include <cmath>

namespace zem {

FloatingPointError::FloatingPointError(FpFault fault)
    : std::runtime_error(FpFaultMessage(fault)), fault_(fault) {}

const char* FpFaultMessage(FpFault fault) noexcept {
    switch (fault) {
    case FpFault::InvalidOperation: return "Invalid floating point operation";
    case FpFault::DivisionByZero: return "Floating point division by zero";
    case FpFault::Overflow: return "Floating point overflow";
    }
    return "Invalid floating point operation";
}

void ThrowNotFinite(double x) {
    throw FloatingPointError(std::isnan(x) ? FpFault::InvalidOperation : FpFault::Overflow);
}

// An infinite argument can only come from an operation that already overflowed, so it is
// reported as that overflow.
void ThrowSqrtFailure(double x) {
    if (std::isnan(x) || x < 0) throw FloatingPointError(FpFault::InvalidOperation);
    throw FloatingPointError(FpFault::Overflow);
}

double CheckedLn(double x) {
    if (std::isnan(x) || x <= 0) throw FloatingPointError(FpFault::InvalidOperation);
    return Stored(std::log(Stored(x)));
}

// An infinite operand comes from an earlier overflow, and a quotient beyond the largest
// double is an overflow, as it would be when stored.
void ThrowDivFailure(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) throw FloatingPointError(FpFault::InvalidOperation);
    if (b == 0)
        throw FloatingPointError(a == 0 ? FpFault::InvalidOperation : FpFault::DivisionByZero);
    throw FloatingPointError(FpFault::Overflow);
}

}  // namespace zem
