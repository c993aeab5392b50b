// The nesting step of the pattern: the plates on their sheets, the sheets side by side, the cut list.
#include "pattern/nested_sheets.h"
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
    // Every piece of the order: the plates of one piece repeat piece after piece.
    const std::size_t perPiece = std::max<std::size_t>(fabrication.plates.size(), 1);
    const int pieces = std::max(1, fabrication.settings.quantity);
    std::vector<double> areas;
    for (std::size_t i = 0; i < nesting.placements.size(); ++i) areas.push_back(fabrication.plates[i % perPiece].area);
    const SeamLengths lengths = LengthsOf(fabrication);
    return NestedPattern(developed, areas, nesting, S, {lengths.weld * pieces, lengths.cut * pieces});
}

PatternNesting NestedPattern(const std::vector<Plate>& developed, const std::vector<double>& areas,
                             const Nesting& nesting, double S, SeamLengths lengths) {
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

    const auto count = static_cast<std::size_t>(std::max(nesting.sheets, 0));
    const auto sizeOf = [&](std::size_t k) { return k < nesting.sizes.size() ? nesting.sizes[k] : nesting.sheet; };
    // Sheets of several sizes stand on the grid of the largest.
    double widest = 0, highest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        widest = std::max(widest, sizeOf(k).width);
        highest = std::max(highest, sizeOf(k).height);
    }
    const double pitchX = widest + kSheetDrawingGapMm, pitchY = highest + kSheetDrawingGapMm;
    const std::size_t perRow =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(std::sqrt(
                                    static_cast<double>(count) * kDrawingAspect * pitchY / pitchX))),
                                1, std::max<std::size_t>(count, 1));
    out.sheets.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        NestedSheet& sheet = out.sheets[k];
        sheet.number = static_cast<int>(k) + 1;
        sheet.size = sizeOf(k);
        sheet.fromStock = static_cast<int>(k) < nesting.fromStock;
        // Sheet 1 at the top left, reading order; each sheet's top on its row's line.
        sheet.origin = {static_cast<double>(k % perRow) * pitchX,
                        -static_cast<double>(k / perRow) * pitchY + highest - sheet.size.height};
    }
    for (std::size_t i = 0; i < developed.size() && i < nesting.placements.size(); ++i) {
        const PlatePlacement& placement = out.placements[i];
        if (placement.sheet < 0) continue;
        NestedSheet& sheet = out.sheets[static_cast<std::size_t>(placement.sheet)];
        Plate placed = Moved(developed[i], [&](PlanePoint p) { return Place(placement, p); });
        placed.facts.sheet = {0, sheet.size.width, 0, sheet.size.height};
        placed.facts.turnedDegrees = placement.angle == 0 ? 0.0 : placement.angle * 180 / std::numbers::pi;
        sheet.plates.push_back(i);
        sheet.placed.push_back(std::move(placed));
    }

    const auto areaOf = [&](std::size_t i) { return areas[i]; };
    CutList& list = out.cutList;
    list.sheets = static_cast<int>(count);
    list.onePerSheet = static_cast<int>(nesting.placements.size());
    for (std::size_t i = 0; i < nesting.placements.size(); ++i) list.plateArea += areaOf(i);
    list.cutLength = lengths.cut;
    list.weldLength = lengths.weld;
    list.sheetsByArea = SheetsByArea(list.plateArea, nesting.sheet, nesting.edgeGap);
    list.fromStock = std::min(nesting.fromStock, list.sheets);
    list.bought = list.sheets - list.fromStock;
    for (const NestedSheet& sheet : out.sheets) {
        const double area = sheet.size.width * sheet.size.height;
        list.steelArea += area;
        if (!sheet.fromStock) list.boughtArea += area;
        const auto same = [&](const SheetTally& t) { return t.size == sheet.size && t.fromStock == sheet.fromStock; };
        if (const auto at = std::find_if(list.bySize.begin(), list.bySize.end(), same); at != list.bySize.end())
            ++at->count;
        else
            list.bySize.push_back({sheet.size, 1, sheet.fromStock});
    }
    // Masses as the window's: area times the thickness S times the density of steel, g -> kg.
    list.steelMass = list.steelArea * S * kDensitySteel / 1000;
    list.boughtMass = list.boughtArea * S * kDensitySteel / 1000;
    list.plateMass = list.plateArea * S * kDensitySteel / 1000;
    list.steelUse = list.steelArea > 0 ? list.plateArea / list.steelArea : 0;
    for (NestedSheet& sheet : out.sheets) {
        const double width = sheet.size.width, height = sheet.size.height;
        // The long side runs along y on a sheet higher than wide.
        const bool alongY = height > width;
        double used = 0, reach = 0;
        for (const std::size_t i : sheet.plates) used += areaOf(i);
        sheet.plateArea = used;
        for (const Plate& plate : sheet.placed) reach = std::max(reach, alongY ? plate.bounds.top : plate.bounds.right);
        const double across = alongY ? width : height;
        const double free = std::max(0.0, (alongY ? height : width) - reach);
        if (&sheet == &out.sheets.back()) {
            list.remnantArea = width * height - used;
            list.remnantLength = free;
            list.remnantWidth = across;
        }
        // The plates fill rows along the long side, so the steel left is a band beside them
        // along the whole long side, or a strip across the sheet at its end: the larger is
        // kept. Whole millimetres, rounded down: what is measured off the sheet to cut it.
        PlaneBox taken{width, 0, height, 0};
        for (const Plate& plate : sheet.placed) taken = Union(taken, plate.bounds);
        const double gap = nesting.edgeGap;
        const StockSheet bands[] = {{std::floor(taken.left - gap), height},
                                    {std::floor(width - taken.right - gap), height},
                                    {width, std::floor(taken.bottom - gap)},
                                    {width, std::floor(height - taken.top - gap)}};
        const auto worth = [](StockSheet r) { return std::min(r.width, r.height) >= kLeastRemnantMm; };
        const auto area = [](StockSheet r) { return r.width * r.height; };
        std::optional<StockSheet> kept;
        for (const StockSheet& r : bands)
            if (worth(r) && (!kept || area(r) > area(*kept))) kept = r;
        if (kept) list.remnants.push_back({sheet.number, *kept});
    }
    return out;
}

std::vector<StockItem> StockLeft(const Pattern& pattern) {
    std::vector<StockItem> left;
    if (!pattern.nesting) return left;
    const CutList& c = pattern.nesting->cutList;
    std::vector<SheetTally> used;
    for (const SheetTally& t : c.bySize)
        if (t.fromStock) used.push_back(t);
    for (StockItem item : pattern.settings.stock) {
        for (SheetTally& t : used) {
            if (t.size != item.size) continue;
            const int taken = std::min(t.count, item.count);
            t.count -= taken;
            item.count -= taken;
        }
        if (item.count > 0) left.push_back(item);
    }
    for (const Remnant& r : c.remnants) left.push_back({r.size, 1});
    return left;
}

}  // namespace zem
