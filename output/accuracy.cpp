#include "output/accuracy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "output/format.h"

namespace zem {

namespace {

EdgeAccuracy Edge(double neutralDiameter, double chord, const std::vector<PlanePoint>& half) {
    EdgeAccuracy edge;
    edge.neutralLength = std::numbers::pi * neutralDiameter;
    edge.divisionLength = 12 * chord;
    edge.refinedLength = 2 * PolylineLength(half);  // the other half is its mirror image
    edge.divisionShortfall = edge.neutralLength - edge.divisionLength;
    edge.refinedShortfall = edge.neutralLength - edge.refinedLength;
    return edge;
}

std::string Mm(double v) { return FormatFixed(v, 9, 2); }

std::string EdgeLine(const char* title, const EdgeAccuracy& e) {
    return std::string(title) + ": πD = " + Mm(e.neutralLength) + " мм; по 12 делениям " +
           Mm(e.divisionLength) + " мм (короче на " + Mm(e.divisionShortfall) + " мм); точная " +
           Mm(e.refinedLength) + " мм (короче на " + Mm(e.refinedShortfall) + " мм)";
}

}  // namespace

AccuracyReport MakeAccuracyReport(const CalcState& st, const RefinedDevelopment& refined) {
    AccuracyReport report;
    report.N = refined.N;
    report.goalMet = refined.goalMet;
    report.lower = Edge(st.DnNeutral, st.ChordN, refined.lower);
    report.upper = Edge(st.DvNeutral, st.ChordV, refined.upper);

    // The mirrored half lies exactly as far off, so points 0..6 and A..A6 decide.
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    const DivisionPoints division = DivisionPointsOf(st);
    for (std::size_t k = 0; k <= 6; ++k) {
        const double lowerShift = Distance(division.lower[k], refined.lowerDivision[k]);
        const double upperShift = Distance(division.upper[k], refined.upperDivision[k]);
        if (lowerShift > report.largestShift || report.shiftPoint.empty()) {
            report.largestShift = lowerShift;
            report.shiftPoint = lowerNames[k];
        }
        if (upperShift > report.largestShift) {
            report.largestShift = upperShift;
            report.shiftPoint = upperNames[k];
        }
    }
    return report;
}

std::vector<std::string> AccuracyLines(const AccuracyReport& report) {
    std::string first = "Точная развертка: " + std::to_string(report.N) + " делений на окружность";
    if (report.goalMet)
        first += " (точки устойчивы до " + Mm(kRefinedGoalMm) + " мм)";
    else
        first += " (точность " + Mm(kRefinedGoalMm) + " мм не достигнута)";
    return {
        first,
        EdgeLine("Нижняя кромка", report.lower),
        EdgeLine("Верхняя кромка", report.upper),
        "Наибольшее отклонение точки 12 делений от точной развертки: " + Mm(report.largestShift) +
            " мм (точка " + report.shiftPoint + ")",
    };
}

std::string AccuracyText(const AccuracyReport& report) {
    std::string text;
    for (const std::string& line : AccuracyLines(report)) text += line + '\n';
    return text;
}

}  // namespace zem
