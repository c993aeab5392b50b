#pragma once
// Floating-point failures of the calculation. The arithmetic is checked explicitly before a
// value is stored (no signal handlers, no trapping modes), so the behaviour is the same on
// every platform and compiler.

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zem {

enum class FpFault { InvalidOperation, DivisionByZero, Overflow };

// Thrown by the core when a calculation meets an invalid operation, a division by zero or an
// overflow. what() is the message the user sees (the error box adds the full stop).
class FloatingPointError : public std::runtime_error {
public:
    explicit FloatingPointError(FpFault fault);
    FpFault fault() const noexcept { return fault_; }

private:
    FpFault fault_;
};

const char* FpFaultMessage(FpFault fault) noexcept;  // "Invalid floating point operation", ...

// Throws the error for a value that is not finite: NaN is an invalid operation, an
// infinity an overflow. Out of line, so that the checks below stay a compare and a branch.
[[noreturn]] void ThrowNotFinite(double x);

// A value about to be stored: NaN is an invalid operation, an infinity an overflow.
inline double Stored(double x) {
    if (!std::isfinite(x)) [[unlikely]]
        ThrowNotFinite(x);
    return x;
}

// The out-of-line paths of the checked primitives below, taken when a check fails; they
// throw the matching error.
[[noreturn]] void ThrowSqrtFailure(double x);
[[noreturn]] void ThrowDivFailure(double a, double b);

// Checked primitives. Each returns its result or throws FloatingPointError. The common case
// is inline: the calculation takes some sixty of them and must stay well under a microsecond.

// x < 0 or NaN: invalid operation; an infinite x comes from an earlier overflow.
inline double CheckedSqrt(double x) {
    if (!(x >= 0 && x <= std::numeric_limits<double>::max())) [[unlikely]]
        ThrowSqrtFailure(x);
    return std::sqrt(x);
}

double CheckedLn(double x);  // x <= 0 or NaN: invalid operation

// b == 0: division by zero (0/0: invalid operation); a quotient beyond the largest double is
// an overflow, as it would be when stored.
inline double CheckedDiv(double a, double b) {
    if (b != 0 && std::isfinite(a) && std::isfinite(b)) [[likely]] {
        const double q = a / b;
        if (std::isfinite(q)) [[likely]]
            return q;
    }
    ThrowDivFailure(a, b);
}

}  // namespace zem
