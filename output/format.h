#pragma once
#include <string>

namespace zem {

// The one rule by which every number shown or written becomes text: fixed point, the point
// as decimal mark, no group separator, whatever the process locale.
//  1. the magnitude is taken to 18 significant digits (nearest, ties to even);
//  2. rounded once more, half away from zero, to `digits` decimals but to no more than
//     `precision` significant digits;
//  3. more than `precision` digits before the point: scientific form (1.23456789E09);
//  4. otherwise fixed form with exactly `digits` decimals; a value that rounds to zero has
//     no minus sign.
// precision 2..18, digits 0..18. Used with (9, 2), (9, 3) and (10, 4).
std::string FormatFixed(double value, int precision, int digits);

}  // namespace zem
