#pragma once
// Numbers as text for messages, names and machine-read files: locale-free whatever the process
// locale says, through std::to_chars.

#include <charconv>
#include <string>

namespace zem {

// The shortest text that reads back as the same double ("1250.125", "1e+300"); -0 as "0".
inline std::string ShortestText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value);
    return std::string(buffer, result.ptr);
}

// Fixed-point with `precision` decimals, the point as the decimal mark.
inline std::string FixedText(double value, int precision) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace zem
