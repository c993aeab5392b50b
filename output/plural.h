#pragma once
// Russian plural forms of a noun after a count.

#include <string>

namespace zem {

// one after 1, 21, 31, ... (not 11); few after 2-4, 22-24, ... (not 12-14); many otherwise
// (0, 5-20, 25-30, 111, ...). Negative counts take the form of their magnitude.
const char* RussianPlural(long long count, const char* one, const char* few, const char* many);

// "1 деление", "2 деления", "5 делений", "21 деление", "111 делений".
std::string DivisionsText(long long count);

}  // namespace zem
