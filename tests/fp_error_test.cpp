/*
 * Pins down how checked arithmetic reports faults: ordinary results come back unchanged, while
 * NaN, infinities and undefined operations throw FloatingPointError. FaultOf runs one failing call
 * and hands back the fault it carried, so each check compares a classification. It also compares
 * the exception's text with FpFaultMessage, whose exact wording is fixed by a separate test.
 */
#include "calc/fp_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zem {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs f and returns the fault it threw; fails the test when it throws nothing.
template <typename F>
FpFault FaultOf(F f) {
    try {
        f();
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), FpFaultMessage(e.fault()));
        return e.fault();
    }
    // Reached only when f returned normally; the failure is already recorded, so the value
    // returned next merely completes the function.
    ADD_FAILURE() << "no FloatingPointError";
    return FpFault::InvalidOperation;
}

TEST(FpError, MessagesAreExact) {
    EXPECT_STREQ(FpFaultMessage(FpFault::InvalidOperation), "Invalid floating point operation");
    EXPECT_STREQ(FpFaultMessage(FpFault::DivisionByZero), "Floating point division by zero");
    EXPECT_STREQ(FpFaultMessage(FpFault::Overflow), "Floating point overflow");
    EXPECT_EQ(std::string(FloatingPointError(FpFault::Overflow).what()), "Floating point overflow");
}

TEST(FpError, CheckedPrimitivesReturnOrdinaryResults) {
    EXPECT_EQ(CheckedSqrt(16), 4);
    EXPECT_EQ(CheckedSqrt(0), 0);
    EXPECT_EQ(CheckedDiv(1, 4), 0.25);
    EXPECT_EQ(CheckedDiv(0, 5), 0);
    // exp and ln both round, so this compares within 4 units in the last place instead of exactly.
    EXPECT_DOUBLE_EQ(CheckedLn(std::exp(2.0)), 2);
    EXPECT_EQ(Stored(-3.5), -3.5);
    EXPECT_EQ(Stored(1e-320), 1e-320);  // underflow passes silently
}

TEST(FpError, FaultsAreClassified) {
    EXPECT_EQ(FaultOf([] { CheckedSqrt(-1e-300); }), FpFault::InvalidOperation);
    EXPECT_EQ(FaultOf([] { CheckedSqrt(kNaN); }), FpFault::InvalidOperation);
    EXPECT_EQ(FaultOf([] { CheckedSqrt(kInf); }), FpFault::Overflow);
    // ln 0 tends to minus infinity, yet it counts as an invalid operation, not as a division by
    // zero.
    EXPECT_EQ(FaultOf([] { CheckedLn(0); }), FpFault::InvalidOperation);
    EXPECT_EQ(FaultOf([] { CheckedLn(-1); }), FpFault::InvalidOperation);
    EXPECT_EQ(FaultOf([] { CheckedDiv(0, 0); }), FpFault::InvalidOperation);
    EXPECT_EQ(FaultOf([] { CheckedDiv(1, 0); }), FpFault::DivisionByZero);
    EXPECT_EQ(FaultOf([] { CheckedDiv(-1, -0.0); }), FpFault::DivisionByZero);
    // The quotient would be 1e600, beyond the largest double of about 1.8e308, though both
    // operands are finite.
    EXPECT_EQ(FaultOf([] { CheckedDiv(1e300, 1e-300); }), FpFault::Overflow);
    EXPECT_EQ(FaultOf([] { Stored(kNaN); }), FpFault::InvalidOperation);
    EXPECT_EQ(FaultOf([] { Stored(kInf); }), FpFault::Overflow);
    EXPECT_EQ(FaultOf([] { Stored(-kInf); }), FpFault::Overflow);
}

}  // namespace
}  // namespace zem
