#include "pattern/pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/calculation.h"

namespace zem {

RefinedDevelopment DevelopPattern(const CalcState& st) { return ComputeRefined(st); }

Plate PlateOf(const RefinedDevelopment& refined) {
    Plate plate;
    plate.name = "1";
    plate.outline = WholeOutline(refined.lower, refined.upper);
    plate.bounds = BoundingBox(plate.outline);

    // Vertex indices in the outline: the lower edge runs 0..N with point 0 at N/2, the upper
    // edge follows reversed, so that A is at N + 1 + N/2.
    const std::size_t n = static_cast<std::size_t>(refined.N);
    const std::size_t step = n / 12;
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k <= 12; ++k) {
        const std::size_t index = k <= 6 ? n / 2 + k * step : n / 2 - (k - 6) * step;
        plate.points.push_back({lowerNames[k], refined.lowerDivision[k], index});
    }
    for (std::size_t k = 0; k <= 12; ++k) {
        const std::size_t index = k <= 6 ? n + 1 + n / 2 - k * step : n + 1 + n / 2 + (k - 6) * step;
        plate.points.push_back({upperNames[k], refined.upperDivision[k], index});
    }
    for (std::size_t k = 0; k <= 12; ++k) {
        if (k == 6 || k == 12) continue;
        plate.marks.push_back({MarkKind::Generator, std::string(lowerNames[k]) + "-" + upperNames[k],
                               refined.lowerDivision[k], refined.upperDivision[k]});
    }
    return plate;
}

namespace {

EdgeAccuracy Edge(double neutralDiameter, double chord, const Polyline& half) {
    EdgeAccuracy edge;
    edge.neutralLength = std::numbers::pi * neutralDiameter;
    edge.divisionLength = 12 * chord;
    edge.refinedLength = 2 * PolylineLength(half);  // the other half is its mirror image
    edge.divisionShortfall = edge.neutralLength - edge.divisionLength;
    edge.refinedShortfall = edge.neutralLength - edge.refinedLength;
    return edge;
}

}  // namespace

AccuracyReport MakeAccuracyReport(const CalcState& st, const RefinedDevelopment& refined) {
    AccuracyReport report;
    report.N = refined.N;
    report.goalMet = refined.goalMet;
    report.outlineDeviation = refined.outlineDeviation;
    report.lengthError = std::max(refined.lowerLengthError, refined.upperLengthError);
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

PlaneSize CutSize(const std::vector<Plate>& plates) {
    PlaneBox box = plates.front().bounds;
    for (const Plate& plate : plates) box = Union(box, plate.bounds);
    return {box.Width(), box.Height()};
}

PlaneSize BlankSize(PlaneSize cut) {
    const auto up = [](double v) { return std::ceil(v / kBlankRoundingMm) * kBlankRoundingMm; };
    return {up(cut.width), up(cut.height)};
}

Pattern MakePattern(const CalcState& st) {
    Pattern pattern;
    pattern.state = st;
    const RefinedDevelopment refined = DevelopPattern(st);
    pattern.N = refined.N;
    pattern.plates.push_back(PlateOf(refined));
    pattern.accuracy = MakeAccuracyReport(st, refined);
    const SizeResult size = StepTypeAndSize(st);
    pattern.divisionSize = {size.B1, size.B2};
    pattern.cutSize = CutSize(pattern.plates);
    pattern.blankSize = BlankSize(pattern.cutSize);
    return pattern;
}

}  // namespace zem
