#include "output/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zem {

namespace {

constexpr int kDecimalDigits = 18;  // the first rounding: 18 significant digits

// A non-negative decimal 0.d1d2d3... * 10^order. `sig` holds the significant digits (no
// leading zero; it may be empty for zero), `order` is the number of digits before the point.
struct Decimal {
    std::string sig;
    int order = 0;
};

// The magnitude to 18 significant digits, nearest with ties to even. to_chars works on the
// exact binary value and never consults the locale, so 99.995 (stored as 99.99500000000000455)
// comes out as 999950000000000045 and later rounds up, as it must.
Decimal EighteenDigits(double magnitude) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                   kDecimalDigits - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    // d.ddddddddddddddddde[+-]xx
    const std::size_t e = text.find('e');
    Decimal d;
    d.sig.reserve(kDecimalDigits);
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.sig.push_back(text[i]);
    int exponent = 0;
    const char* first = text.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), exponent);
    d.order = exponent + 1;
    return d;
}

// Keeps the first `keep` significant digits, half away from zero on the first dropped digit.
// keep <= 0 is a rounding place at or before the first significant digit: below one unit of
// that place the result is zero, except that at keep == 0 a first digit of 5 or more is half
// a unit or more and rounds up to one unit of that place.
void RoundHalfUp(Decimal& d, int keep) {
    if (d.sig.empty()) return;
    if (keep < 0) {
        d.sig.clear();
        return;
    }
    if (keep == 0) {
        if (d.sig[0] >= '5') {
            d.sig = "1";
            d.order += 1;
        } else {
            d.sig.clear();
        }
        return;
    }
    const auto k = static_cast<std::size_t>(keep);
    if (k >= d.sig.size()) return;
    const bool up = d.sig[k] >= '5';
    d.sig.resize(k);
    if (up) {
        std::size_t i = k;
        while (i > 0 && d.sig[i - 1] == '9') {
            d.sig[i - 1] = '0';
            --i;
        }
        if (i == 0) {
            // 99...9 became 100...0: one more digit before the point.
            d.sig.insert(d.sig.begin(), '1');
            d.order += 1;
        } else {
            ++d.sig[i - 1];
        }
    }
    while (!d.sig.empty() && d.sig.back() == '0') d.sig.pop_back();
}

// The digit at position p counted from the first significant digit (0-based); positions
// before it or past the kept digits are zeros.
char DigitAt(const Decimal& d, int p) {
    if (p < 0 || p >= static_cast<int>(d.sig.size())) return '0';
    return d.sig[static_cast<std::size_t>(p)];
}

}  // namespace

std::string FormatFixed(double value, int precision, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    precision = std::clamp(precision, 2, kDecimalDigits);
    digits = std::clamp(digits, 0, kDecimalDigits);

    const bool negative = value < 0;  // -0.0 is not negative
    Decimal d;
    if (value != 0) {
        d = EighteenDigits(std::fabs(value));
        RoundHalfUp(d, std::min(d.order + digits, precision));
    }
    const bool zero = d.sig.empty();

    std::string out;
    if (!zero && d.order > precision) {
        // Too many digits before the point for the precision: scientific form.
        if (negative) out += '-';
        out += d.sig[0];
        if (d.sig.size() > 1) {
            out += '.';
            out.append(d.sig, 1, std::string::npos);
        }
        out += 'E';
        const int exponent = d.order - 1;
        if (exponent < 0) out += '-';
        std::string expDigits = std::to_string(exponent < 0 ? -exponent : exponent);
        if (digits <= 4 && static_cast<int>(expDigits.size()) < digits)
            expDigits.insert(0, static_cast<std::size_t>(digits) - expDigits.size(), '0');
        out += expDigits;
        return out;
    }

    if (negative && !zero) out += '-';  // never "-0.00"
    if (zero || d.order <= 0) {
        out += '0';
    } else {
        for (int p = 0; p < d.order; ++p) out += DigitAt(d, p);
    }
    if (digits > 0) {
        out += '.';
        const int start = zero ? 0 : d.order;  // position of the first decimal
        for (int p = start; p < start + digits; ++p) out += zero ? '0' : DigitAt(d, p);
    }
    return out;
}

}  // namespace zem
