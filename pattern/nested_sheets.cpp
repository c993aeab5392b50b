// The nesting step of the pattern: the plates on their sheets, the sheets side by side, the cut list.
#include "pattern/pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/development.h"

namespace zem {

namespace {

// Sheets side by side in rows, as many to a row as keep the drawing about half again as wide as
// high (a landscape page), so that a print of it shows every sheet at a readable size.
constexpr double kDrawingAspect = 1.5;

}  // namespace

PatternNesting NestedPattern(const Fabrication& fabrication, const std::vector<Plate>& developed,
                             const Nesting& nesting, double S) {
    PatternNesting out;
    out.sheet = nesting.sheet;
    out.edgeGap = nesting.edgeGap;
    out.plateGap = nesting.plateGap;
    out.placements = nesting.placements;
    // Turns told in (-180, 180] degrees: the nester adds quarter turns to a plate's own angle.
    for (PlatePlacement& p : out.placements) {
        p.angle = std::remainder(p.angle, 2 * std::numbers::pi);
        if (p.angle <= -std::numbers::pi) p.angle += 2 * std::numbers::pi;
    }
    out.allPlaced = nesting.allPlaced;

    const double width = nesting.sheet.width, height = nesting.sheet.height;
    const auto count = static_cast<std::size_t>(std::max(nesting.sheets, 0));
    const double pitchX = width + kSheetDrawingGapMm, pitchY = height + kSheetDrawingGapMm;
    const std::size_t perRow =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(std::sqrt(
                                    static_cast<double>(count) * kDrawingAspect * pitchY / pitchX))),
                                1, std::max<std::size_t>(count, 1));
    out.sheets.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        NestedSheet& sheet = out.sheets[k];
        sheet.number = static_cast<int>(k) + 1;
        // Sheet 1 at the top left, reading order.
        sheet.origin = {static_cast<double>(k % perRow) * pitchX, -static_cast<double>(k / perRow) * pitchY};
    }
    for (std::size_t i = 0; i < developed.size() && i < nesting.placements.size(); ++i) {
        const PlatePlacement& placement = out.placements[i];
        if (placement.sheet < 0) continue;
        NestedSheet& sheet = out.sheets[static_cast<std::size_t>(placement.sheet)];
        Plate placed = Moved(developed[i], [&](PlanePoint p) { return Place(placement, p); });
        placed.facts.sheet = {0, width, 0, height};
        placed.facts.turnedDegrees = placement.angle == 0 ? 0.0 : placement.angle * 180 / std::numbers::pi;
        sheet.plates.push_back(i);
        sheet.placed.push_back(std::move(placed));
    }

    // Every piece of the order: the plates of one piece repeat piece after piece.
    const std::size_t perPiece = std::max<std::size_t>(fabrication.plates.size(), 1);
    const int pieces = std::max(1, fabrication.settings.quantity);
    const auto areaOf = [&](std::size_t i) { return fabrication.plates[i % perPiece].area; };
    CutList& list = out.cutList;
    list.sheets = static_cast<int>(count);
    list.onePerSheet = static_cast<int>(fabrication.plates.size()) * pieces;
    for (std::size_t i = 0; i < nesting.placements.size(); ++i) list.plateArea += areaOf(i);
    const SeamLengths lengths = LengthsOf(fabrication);
    list.cutLength = lengths.cut * pieces;
    list.weldLength = lengths.weld * pieces;
    list.sheetsByArea = SheetsByArea(list.plateArea, nesting.sheet, nesting.edgeGap);
    list.steelArea = static_cast<double>(count) * width * height;
    // Masses as the window's: area times the thickness S times the density of steel, g -> kg.
    list.steelMass = list.steelArea * S * kDensitySteel / 1000;
    list.plateMass = list.plateArea * S * kDensitySteel / 1000;
    list.steelUse = list.steelArea > 0 ? list.plateArea / list.steelArea : 0;
    if (!out.sheets.empty()) {
        const NestedSheet& last = out.sheets.back();
        double used = 0, reach = 0;
        // The long side runs along y on a sheet higher than wide.
        const bool alongY = height > width;
        for (const std::size_t i : last.plates) used += areaOf(i);
        for (const Plate& plate : last.placed) reach = std::max(reach, alongY ? plate.bounds.top : plate.bounds.right);
        list.remnantArea = width * height - used;
        list.remnantLength = std::max(0.0, (alongY ? height : width) - reach);
        list.remnantWidth = alongY ? width : height;
    }
    return out;
}

}  // namespace zem
