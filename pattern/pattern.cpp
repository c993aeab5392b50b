#include "pattern/pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/calculation.h"
#include "calc/developable.h"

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

bool IsDefault(const FabricationSettings& s) {
    const FabricationSettings d;
    // The gap only matters with a sheet.
    return s.allowanceLower == d.allowanceLower && s.allowanceUpper == d.allowanceUpper &&
           s.allowanceJointStart == d.allowanceJointStart && s.allowanceJointEnd == d.allowanceJointEnd &&
           s.kerf == d.kerf && s.seamAngleDegrees == d.seamAngleDegrees && !s.joints &&
           s.jointAnglesDegrees.empty() && !s.strakes && !s.sheet;
}

LineDeveloper PlateDeveloper(const CalcState& st, bool* developable) {
    const PieceCircles piece(st);
    const bool smooth = DevelopableBand(piece) == BandReach::Smooth;
    if (developable) *developable = smooth;
    return smooth ? DevelopableDeveloper(piece) : EqualAngleDeveloper(piece);
}

std::vector<Plate> LaidOutPlates(const Fabrication& fabrication) {
    std::vector<Plate> plates;
    double rowBottom = 0;
    for (int ring = 0; ring < fabrication.division.strakes; ++ring) {
        double left = 0;
        double rowTop = rowBottom;
        for (const CutPlate& cut : fabrication.plates) {
            if (cut.ring != ring) continue;
            // Turned so that the rectangle it takes on the sheet (or its blank) is upright: in
            // that rectangle's frame a point is (x cos a + y sin a, -x sin a + y cos a).
            const TurnedRectangle& taken = cut.fit ? cut.fit->rectangle : cut.blank;
            const double c = std::cos(taken.angle);
            const double s = std::sin(taken.angle);
            const auto turn = [&](PlanePoint p) { return PlanePoint{p.x * c + p.y * s, -p.x * s + p.y * c}; };
            Polyline turned;
            for (const PlanePoint& p : cut.outline) turned.push_back(turn(p));
            const PlaneBox box = BoundingBox(turned);
            const double dx = left - box.left;
            const double dy = rowBottom - box.bottom;
            const auto place = [&](PlanePoint p) {
                const PlanePoint q = turn(p);
                return PlanePoint{q.x + dx, q.y + dy};
            };
            Plate plate;
            plate.name = cut.name;
            for (const PlanePoint& p : turned) plate.outline.push_back({p.x + dx, p.y + dy});
            for (const MatchMark& mark : cut.marks)
                plate.marks.push_back({MarkKind::MatchMark, mark.label, place(mark.from), place(mark.to)});
            plate.bounds = BoundingBox(plate.outline);
            PlateFacts& facts = plate.facts;
            facts.column = cut.column;
            facts.ring = cut.ring;
            facts.area = cut.area;
            facts.blank = {cut.blank.width, cut.blank.height};
            if (cut.fit) facts.fits = cut.fit->fits;
            facts.onSheet = {taken.width, taken.height};
            // Turned clockwise by the rectangle's angle; told in (-180, 180].
            double degrees = std::remainder(-taken.angle, 2 * std::numbers::pi) * 180 / std::numbers::pi;
            if (degrees <= -180) degrees += 360;
            facts.turnedDegrees = degrees == 0 ? 0.0 : degrees;
            left = plate.bounds.right + kPlateLayoutGapMm;
            rowTop = std::max(rowTop, plate.bounds.top);
            plates.push_back(std::move(plate));
        }
        rowBottom = rowTop + kPlateLayoutGapMm;
    }
    return plates;
}

Pattern MakePattern(const CalcState& st, const FabricationSettings& settings) {
    Pattern pattern;
    pattern.state = st;
    pattern.settings = settings;
    const RefinedDevelopment refined = DevelopPattern(st);
    pattern.N = refined.N;
    if (IsDefault(settings)) {
        pattern.plates.push_back(PlateOf(refined));
    } else {
        // As many lines as the refined development, which met the stopping rule with them.
        const LineDeveloper develop = PlateDeveloper(st, &pattern.developable);
        const Fabrication fabrication = MakeFabrication(st, develop, refined.N / 2, settings);
        pattern.plates = LaidOutPlates(fabrication);
        pattern.divided = true;
        pattern.division = fabrication.division;
        pattern.allFit = fabrication.allFit;
        pattern.sheetUse = fabrication.sheetUse;
        pattern.smallestFitting = fabrication.smallestFitting;
    }
    pattern.accuracy = MakeAccuracyReport(st, refined);
    const SizeResult size = StepTypeAndSize(st);
    pattern.divisionSize = {size.B1, size.B2};
    pattern.cutSize = CutSize(pattern.plates);
    pattern.blankSize = BlankSize(pattern.cutSize);
    return pattern;
}

}  // namespace zem
