#pragma once
// Floating-point failures of the calculation. The arithmetic is checked explicitly before a
// value is stored (no signal handlers, no trapping modes), so the behaviour is the same on
// every platform and compiler.

#include <cmath>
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

// Checked primitives. Each returns its result or throws FloatingPointError.
double CheckedSqrt(double x);           // x < 0 or NaN: invalid operation
double CheckedLn(double x);             // x <= 0 or NaN: invalid operation
double CheckedDiv(double a, double b);  // b == 0: division by zero (0/0: invalid operation)

}  // namespace zem
