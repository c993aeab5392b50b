#pragma once
// Numbers as text for messages, names and machine-read files: locale-free whatever the process
// locale says, through std::to_chars.

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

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

// A finite number written in plain decimal text (point as the decimal mark, an exponent
// allowed), the whole text and nothing else; nothing for any other text. The settings of
// plates and sheets are read by this wherever they are typed; the six inputs of the window
// have their own, described syntax.
inline std::optional<double> ReadDecimal(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace zem
