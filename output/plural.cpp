/*
 * Chooses a noun form from the last two decimal digits of a count and joins number and noun into
 * one text.
 */
#include "output/plural.h"

namespace zem {

const char* RussianPlural(long long count, const char* one, const char* few, const char* many) {
    // The magnitude as unsigned: negating the smallest long long would overflow.
    const unsigned long long n =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    const unsigned long long lastTwo = n % 100;
    const unsigned long long last = n % 10;
    // Must precede the last-digit tests: 111 gives lastTwo 11 and returns many, though its last
    // digit is 1.
    if (lastTwo >= 11 && lastTwo <= 14) return many;
    if (last == 1) return one;
    if (last >= 2 && last <= 4) return few;
    return many;
}

std::string DivisionsText(long long count) {
    return std::to_string(count) + " " + RussianPlural(count, "деление", "деления", "делений");
}

}  // namespace zem
