#include "output/csv.h"

#include "output/format.h"

namespace zem {

std::string CsvText(const RefinedDevelopment& refined) {
    // CR LF like the drawing script, so both open alike in the tools a workshop uses.
    const char* eol = "\r\n";
    std::string text = "# Refined development, N = " + std::to_string(refined.N) +
                       ": division points, mm" + eol + "point,x,y" + eol;
    const auto row = [&](const char* name, const PlanePoint& p) {
        text += std::string(name) + ',' + FormatFixed(p.x, 10, 4) + ',' + FormatFixed(p.y, 10, 4) + eol;
    };
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k < 13; ++k) row(lowerNames[k], refined.lowerDivision[k]);
    for (std::size_t k = 0; k < 13; ++k) row(upperNames[k], refined.upperDivision[k]);
    return text;
}

WriteOutcome WriteCsv(const std::filesystem::path& path, const RefinedDevelopment& refined) {
    return WriteFileAtomically(path, CsvText(refined));
}

}  // namespace zem
