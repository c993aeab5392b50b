#include "pattern/sheet_layout.h"

#include <cmath>
#include <numbers>

#include "pattern/pattern.h"

namespace zem {

PlanePoint SheetPlacement::Place(PlanePoint p) const {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {p.x * c + p.y * s + shift.x, -p.x * s + p.y * c + shift.y};
}

SheetPlacement PlaceOnSheet(const CutPlate& plate, const FabricationSettings& settings) {
    const bool onSheet = settings.sheet && plate.fit;
    const TurnedRectangle& taken = onSheet ? plate.fit->rectangle : plate.blank;
    SheetPlacement placement;
    placement.angle = taken.angle;
    // The rectangle's corners are in the plate's frame; turned, the lowest-left one goes to the
    // gap from the sheet's corner.
    double left = INFINITY, bottom = INFINITY;
    for (const PlanePoint& corner : taken.corners) {
        const PlanePoint q = placement.Place(corner);
        left = std::min(left, q.x);
        bottom = std::min(bottom, q.y);
    }
    const double gap = onSheet ? settings.sheetGap : 0;
    placement.shift = {gap - left, gap - bottom};
    placement.sheetWidth = onSheet ? settings.sheet->width : taken.width;
    placement.sheetHeight = onSheet ? settings.sheet->height : taken.height;
    placement.fits = !onSheet || plate.fit->fits;
    return placement;
}

double TurnedDegrees(const SheetPlacement& placement) {
    double degrees = std::remainder(-placement.angle, 2 * std::numbers::pi) * 180 / std::numbers::pi;
    if (degrees <= -180) degrees += 360;
    return degrees == 0 ? 0.0 : degrees;
}

std::vector<Plate> LaidOutPlates(const Fabrication& fabrication) {
    std::vector<Plate> plates;
    double rowBottom = 0;
    for (int ring = 0; ring < fabrication.division.strakes; ++ring) {
        double left = 0;
        double rowTop = rowBottom;
        for (const CutPlate& cut : fabrication.plates) {
            if (cut.ring != ring) continue;
            const SheetPlacement placement = PlaceOnSheet(cut, fabrication.settings);
            Polyline onSheet;
            for (const PlanePoint& p : cut.outline) onSheet.push_back(placement.Place(p));
            const PlaneBox box = BoundingBox(onSheet);
            // The sheet moved with the plate so that the plate's box starts at (left, rowBottom).
            const PlanePoint move{left - box.left, rowBottom - box.bottom};
            const auto laid = [&](PlanePoint p) {
                const PlanePoint q = placement.Place(p);
                return PlanePoint{q.x + move.x, q.y + move.y};
            };
            Plate plate;
            plate.name = cut.name;
            for (const PlanePoint& p : onSheet) plate.outline.push_back({p.x + move.x, p.y + move.y});
            for (const MatchMark& mark : cut.marks)
                plate.marks.push_back({MarkKind::MatchMark, mark.label, laid(mark.from), laid(mark.to)});
            plate.bounds = BoundingBox(plate.outline);
            PlateFacts& facts = plate.facts;
            facts.column = cut.column;
            facts.ring = cut.ring;
            facts.area = cut.area;
            facts.blank = {cut.blank.width, cut.blank.height};
            if (cut.fit) facts.fits = cut.fit->fits;
            const TurnedRectangle& taken = cut.fit ? cut.fit->rectangle : cut.blank;
            facts.onSheet = {taken.width, taken.height};
            facts.sheet = {move.x, move.x + placement.sheetWidth, move.y, move.y + placement.sheetHeight};
            facts.turnedDegrees = TurnedDegrees(placement);
            left = plate.bounds.right + kPlateLayoutGapMm;
            rowTop = std::max(rowTop, plate.bounds.top);
            plates.push_back(std::move(plate));
        }
        rowBottom = rowTop + kPlateLayoutGapMm;
    }
    return plates;
}

}  // namespace zem
