#include "pattern/pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "calc/calculation.h"
#include "calc/convergence.h"
#include "calc/development.h"
#include "calc/developable.h"
#include "calc/number_text.h"
#include "pattern/geometry_adapter.h"

namespace zem {

namespace {

// Pieces of an order modelled side by side: the gap between two, mm.
constexpr double kPieceSpacingMm = 500;

// What a set of laid-out plates takes in the drawing: their outlines and their sheets.
PlaneBox LaidBox(const std::vector<Plate>& plates) {
    PlaneBox box = plates.front().bounds;
    for (const Plate& plate : plates) box = Union(Union(box, plate.bounds), plate.facts.sheet);
    return box;
}

// How far the rolled plates reach along x in space, mm.
double SpaceWidth(const std::vector<Plate>& plates) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const Plate& plate : plates)
        for (const std::vector<SpacePoint>* edge : {&plate.rolled.lower, &plate.rolled.upper})
            for (const SpacePoint& p : *edge) {
                low = std::min(low, p.x);
                high = std::max(high, p.x);
            }
    return high > low ? high - low : 0;
}

}  // namespace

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
           s.kerf == d.kerf && s.seamAngleDegrees == d.seamAngleDegrees && !JointsGiven(s) && !StrakesOf(s) &&
           !s.sheet && s.quantity == d.quantity;
}

LineDeveloper PlateDeveloper(const CalcState& st, bool* developable) {
    const PieceCircles piece(st);
    const bool smooth = DevelopableBand(piece) == BandReach::Smooth;
    if (developable) *developable = smooth;
    return smooth ? DevelopableDeveloper(piece) : EqualAngleDeveloper(piece);
}

FoldOver CutFoldOverOf(const Pattern& pattern) {
    for (const Plate& plate : pattern.plates) {
        if (plate.outline.size() < 3 || !(plate.bounds.Width() > 0)) return FoldOver::NonPositiveWidth;
        // The outline runs counterclockwise: a sound plate encloses a positive area.
        if (!(TwiceSignedArea(plate.outline) > 0)) return FoldOver::NonPositiveArea;
        const geo::Polygon polygon = geo::ToPolygon(plate.outline);
        // Boost's validity of a polygon: closed, no self-intersection or self-tangency, no spike.
        if (!geo::bg::is_valid(polygon)) return FoldOver::SelfIntersecting;
    }
    return FoldOver::None;
}

namespace {

// Why the plates of a fabrication that do not all fit its sheet are refused.
SheetMisfit MisfitOf(const Fabrication& fabrication, bool divisionChosen) {
    const FabricationSettings& s = fabrication.settings;
    const StockSheet sheet = *s.sheet;
    SheetMisfit m;
    m.plates = static_cast<int>(fabrication.plates.size());
    m.sheetWidth = sheet.width;
    m.sheetHeight = sheet.height;
    m.edgeGap = s.sheetGap;
    m.usableLong = std::max(sheet.width, sheet.height) - 2 * s.sheetGap;
    m.usableShort = std::min(sheet.width, sheet.height) - 2 * s.sheetGap;
    // The plate that overhangs most in its smallest blank laid long side along the sheet's long
    // side: of the blank's two ways round, the one with the smaller overhang, so the figure is
    // what the plate lacks at the least, not an artefact of a bad turn.
    double worst = -INFINITY;
    for (std::size_t i = 0; i < fabrication.plates.size(); ++i) {
        const CutPlate& plate = fabrication.plates[i];
        if (!plate.fit || plate.fit->fits) continue;
        ++m.misfits;
        const double longSide = std::max(plate.blank.width, plate.blank.height);
        const double shortSide = std::min(plate.blank.width, plate.blank.height);
        const double over = std::max(longSide - m.usableLong, shortSide - m.usableShort);
        if (over > worst) {
            worst = over;
            m.plate = static_cast<int>(i) + 1;
            m.blankLong = longSide;
            m.blankShort = shortSide;
        }
    }
    if (fabrication.smallestFitting) {
        m.fittingJoints = fabrication.smallestFitting->joints;
        m.fittingStrakes = fabrication.smallestFitting->strakes;
    }
    m.noDivisionFits = divisionChosen;
    // A bigger standard sheet, the smallest by area that takes every plate of the division at
    // the same edge gap.
    std::vector<StockSheet> standard = StandardSheets();
    std::stable_sort(standard.begin(), standard.end(),
                     [](StockSheet a, StockSheet b) { return a.width * a.height < b.width * b.height; });
    for (const StockSheet& bigger : standard) {
        if (!(bigger.width * bigger.height > sheet.width * sheet.height)) continue;
        const bool all = std::all_of(fabrication.plates.begin(), fabrication.plates.end(), [&](const CutPlate& plate) {
            return FitHullOnSheet(plate.hull, bigger, s.sheetGap).fits;
        });
        if (all) {
            m.biggerWidth = bigger.width;
            m.biggerHeight = bigger.height;
            break;
        }
    }
    return m;
}

// Every plate that fits the stock sheet goes on one: the nesting tries it at the very angle at
// which it fits. A nesting that still left one off would count the sheets of the others as the
// whole order, a buy list and sheet files short of a plate: a fault of the program, never a result.
void ExpectEveryPlateNested(const Nesting& nesting) {
    if (!nesting.allPlaced) throw std::logic_error("the nesting left a plate that fits the stock sheet on no sheet");
}

// With stock on hand the choice, which prices every sheet as bought, is weighed again: each
// division it shows is nested on the stock first (as it would be if given), priced by the
// sheets still bought, and the cheapest of them is the one chosen. What is shown is then what
// is cut and bought.
void WeighOnStock(const CalcState& st, const LineDeveloper& develop, int halfCount, const FabricationSettings& settings,
                  const Prices& prices, std::vector<DivisionCandidate>& candidates, Fabrication& fabrication,
                  std::optional<Nesting>& nesting, std::stop_token stop) {
    struct Weighed {
        DivisionCandidate candidate;
        Fabrication fabrication;
        Nesting nesting;
    };
    const StockSheet sheet = *settings.sheet;
    std::vector<Weighed> weighed;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        Weighed w{candidates[k], {}, {}};
        if (k == 0) {
            w.fabrication = fabrication;  // the one chosen: made already
        } else {
            FabricationSettings trial = settings;
            trial.joints = w.candidate.division.joints;
            trial.strakes = w.candidate.division.strakes;
            trial.strakeHeightsMm = w.candidate.seamHeights;
            std::optional<Fabrication> fitting = FittingFabrication(st, develop, halfCount, trial);
            if (!fitting) continue;
            w.fabrication = std::move(*fitting);
        }
        w.nesting = NestPlatesOnStock(w.fabrication, PlateGapOf(settings), stop);
        if (!w.nesting.allPlaced) continue;
        DivisionCandidate& d = w.candidate;
        const double plateArea = d.steelUse * d.sheets * sheet.width * sheet.height;
        double steelArea = 0;
        for (const StockSheet& size : w.nesting.sizes) steelArea += size.width * size.height;
        const int bought = w.nesting.sheets - w.nesting.fromStock;
        d.sheets = w.nesting.sheets;
        d.fromStock = w.nesting.fromStock;
        d.steelUse = plateArea / steelArea;
        d.steelMass = bought * sheet.width * sheet.height * st.S * kDensitySteel / 1000;
        d.cost = DivisionCost(prices, sheet, st.S, bought, {d.weldLength, d.cutLength});
        weighed.push_back(std::move(w));
    }
    if (weighed.empty()) {
        nesting = NestPlatesOnStock(fabrication, PlateGapOf(settings), stop);
        return;
    }
    // Of equal cost the one the choice put first.
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const Weighed& a, const Weighed& b) { return a.candidate.cost < b.candidate.cost; });
    candidates.clear();
    for (const Weighed& w : weighed) candidates.push_back(w.candidate);
    fabrication = std::move(weighed.front().fabrication);
    nesting = std::move(weighed.front().nesting);
}

}  // namespace

Pattern MakePattern(const CalcState& st, const FabricationSettings& settings, const PatternOptions& options,
                    std::stop_token stop, NestingProgress* progress) {
    Pattern pattern;
    pattern.state = st;
    pattern.settings = settings;
    pattern.options = options;
    const CutDevelopment dev = DevelopPattern(st);
    pattern.N = dev.N;
    pattern.equalAngleFallback = !dev.developable;
    pattern.plates.push_back(PlateOf(dev));
    pattern.plates.front().rolled = RolledOf(st, dev);
    const CutDevelopment refined = dev.developable ? CutDevelopmentOf(ComputeRefined(st)) : dev;
    pattern.developable = MakeDevelopableReport(st, dev, refined);
    if (dev.developable)
        pattern.developable.bendAngles = BendLinesOf(st, dev, options.bendStepDeg, pattern.plates.front(), options.bendAngleDeg);
    pattern.accuracy = MakeAccuracyReport(st, dev);
    if (!IsDefault(settings)) {
        // As many lines as the development that is cut, which met the stopping rule with them,
        // and of the same kind: PlateDeveloper decides by the same band test as DevelopPattern.
        const LineDeveloper develop = PlateDeveloper(st);
        const bool chooseForSteel = settings.sheet && !JointsGiven(settings) && !settings.strakes &&
                                    settings.platesPerStrake.empty() && settings.jointAnglesByStrake.empty();
        Fabrication fabrication;
        std::optional<Nesting> nesting;
        int divisionsNested = 0;
        bool cutShort = false;
        int lookedAt = 0, inChoice = 0;
        std::vector<DivisionCandidate> candidates;
        Prices prices = PricesOf(settings, st.S);
        if (chooseForSteel) {
            NestedFabrication chosen =
                ChooseDivision(st, develop, dev.N / 2, settings, PlateGapOf(settings), stop, progress);
            candidates = std::move(chosen.candidates);
            prices = chosen.prices;
            fabrication = std::move(chosen.fabrication);
            nesting = std::move(chosen.nesting);
            divisionsNested = chosen.divisionsNested;
            cutShort = chosen.cutShort;
            lookedAt = chosen.divisionsLookedAt;
            inChoice = chosen.divisionsInChoice;
            if (!settings.stock.empty())
                WeighOnStock(st, develop, dev.N / 2, settings, prices, candidates, fabrication, nesting, stop);
        } else {
            fabrication = MakeFabrication(st, develop, dev.N / 2, settings);
            if (settings.sheet) nesting = NestPlatesOnStock(fabrication, PlateGapOf(settings), stop);
        }
        // Plates that no stock sheet of the size asked for takes would leave a buy list short of
        // them and sheet files without them: refused, with what would fit.
        if (settings.sheet && !fabrication.allFit) {
            throw FabricationError(MisfitOf(fabrication, chooseForSteel));
        }
        if (nesting) ExpectEveryPlateNested(*nesting);
        const std::vector<Plate> developed = DevelopedPlates(
            fabrication, SurfaceLinesOf(st, dev, options.bendStepDeg, options.bendAngleDeg), NamedSurfacePoints());
        // An order of several pieces: every piece's plates, named by their piece; the laid-out
        // copies one above the other, the pieces in space side by side.
        const int pieces = std::max(1, settings.quantity);
        std::vector<Plate> laid = LaidOutPlates(fabrication, developed);
        pattern.plates = PieceCopies(st, laid, pieces, {0, -(LaidBox(laid).Height() + kPlateLayoutGapMm)},
                                     {SpaceWidth(developed) + kPieceSpacingMm, 0, 0});
        const std::vector<Plate> developedAll = PieceCopies(st, developed, pieces, {0, 0}, {0, 0, 0});
        pattern.divided = true;
        pattern.division = fabrication.division;
        pattern.allFit = fabrication.allFit;
        pattern.blankUse = fabrication.blankUse;
        pattern.steelUse = fabrication.steelUse;
        pattern.smallestFitting = fabrication.smallestFitting;
        if (nesting) {
            pattern.nesting = NestedPattern(fabrication, developedAll, *nesting, st.S);
            pattern.nesting->chosenForSteel = chooseForSteel;
            pattern.nesting->divisionsNested = divisionsNested;
            pattern.nesting->choiceCutShort = cutShort;
            pattern.nesting->choiceSeconds = settings.choiceSeconds.value_or(0);
            pattern.nesting->divisionsLookedAt = lookedAt;
            pattern.nesting->divisionsInChoice = inChoice;
            pattern.nesting->candidates = std::move(candidates);
            pattern.nesting->prices = prices;
        }
    }
    const SizeResult size = StepTypeAndSize(st);
    pattern.divisionSize = {size.B1, size.B2};
    pattern.cutSize = CutSize(pattern.plates);
    pattern.blankSize = BlankSize(pattern.cutSize);
    return pattern;
}

std::vector<Plate> PieceCopies(const CalcState& st, const std::vector<Plate>& plates, int pieces, PlanePoint step,
                               SpacePoint spaceStep, const PieceNumbering& numbering) {
    const int all = numbering.all > 0 ? numbering.all : pieces;
    if (pieces <= 1 && all <= 1) return plates;
    std::vector<Plate> out;
    out.reserve(plates.size() * static_cast<std::size_t>(pieces));
    const int count = static_cast<int>(plates.size());
    for (int q = 0; q < pieces; ++q) {
        const int number = numbering.first + q + 1;
        const PlanePoint move{numbering.offset.x + q * step.x, numbering.offset.y + q * step.y};
        const SpacePoint space{numbering.spaceOffset.x + q * spaceStep.x, numbering.spaceOffset.y + q * spaceStep.y,
                               numbering.spaceOffset.z + q * spaceStep.z};
        for (int i = 0; i < count; ++i) {
            Plate plate = Moved(plates[static_cast<std::size_t>(i)],
                                [&](PlanePoint p) { return PlanePoint{p.x + move.x, p.y + move.y}; });
            plate.facts.sheet = {plate.facts.sheet.left + move.x, plate.facts.sheet.right + move.x,
                                 plate.facts.sheet.bottom + move.y, plate.facts.sheet.top + move.y};
            plate.facts.piece = number - 1;
            plate.name = PlateName(st, i + 1, count, number, all);
            for (Mark& mark : plate.marks)
                if (mark.kind == MarkKind::MatchMark) mark.label = PieceMarkLabel(mark.label, number, all);
            for (std::vector<SpacePoint>* edge : {&plate.rolled.lower, &plate.rolled.upper})
                for (SpacePoint& p : *edge) p = {p.x + space.x, p.y + space.y, p.z + space.z};
            out.push_back(std::move(plate));
        }
    }
    return out;
}

Pattern MakeOrder(const std::vector<OrderPiece>& pieces, const FabricationSettings& order,
                  const PatternOptions& options, std::stop_token stop, int* failedLine, NestingProgress* progress) {
    if (pieces.empty()) throw std::invalid_argument("an order needs a piece");
    if (!order.sheet) throw std::invalid_argument("an order is nested on stock sheets");
    int total = 0;
    for (const OrderPiece& piece : pieces) {
        if (piece.state.S != pieces.front().state.S)
            throw std::invalid_argument("the pieces of an order are cut from sheets of one thickness");
        total += std::max(1, piece.settings.quantity);
    }
    if (progress) {
        progress->done = 0;
        progress->total = static_cast<int>(pieces.size()) + 1;
    }
    Pattern out;
    std::vector<double> areas;
    SeamLengths lengths;
    double laidTop = 0, spaceX = 0;
    int first = 0;
    for (const OrderPiece& piece : pieces) {
        // The line's own plate settings on the order's sheets; its copies are made here,
        // numbered among all the order's pieces.
        FabricationSettings s = piece.settings;
        s.sheet = order.sheet;
        s.sheetGap = order.sheetGap;
        s.plateGap = order.plateGap;
        s.steelPrice = order.steelPrice;
        s.weldPrice = order.weldPrice;
        s.cutPrice = order.cutPrice;
        s.choiceSeconds = order.choiceSeconds;
        s.stock.clear();
        const int quantity = std::max(1, piece.settings.quantity);
        Pattern one;
        try {
            // A division left to the choice is chosen for all the line's pieces, as for a
            // quantity: its sheets, welds and cuts times the pieces. Its plates are then made
            // for one piece, and copied below.
            if (quantity > 1 && !JointsGiven(s) && !StrakesOf(s)) {
                s.quantity = quantity;
                const Division chosen = MakePattern(piece.state, s, options, stop).division;
                s.joints = chosen.joints;
                s.strakes = chosen.strakes;
            }
            s.quantity = 1;
            one = MakePattern(piece.state, s, options, stop);
        } catch (const FabricationError&) {
            if (failedLine) *failedLine = piece.line;
            throw;
        }
        if (out.order.empty()) {
            out.state = one.state;
            out.options = one.options;
            out.N = one.N;
            out.equalAngleFallback = one.equalAngleFallback;
            out.accuracy = one.accuracy;
            out.developable = one.developable;
            out.divisionSize = one.divisionSize;
            out.division = one.division;
        }
        const CutList& own = one.nesting->cutList;
        out.order.push_back({piece.line, one.state, one.division, quantity, first,
                             static_cast<int>(one.plates.size()), own.plateArea, {own.weldLength, own.cutLength}});
        lengths.weld += own.weldLength * quantity;
        lengths.cut += own.cutLength * quantity;
        // The laid-out plates of every piece one above the other, line after line; in space the
        // pieces side by side. Each plate's short mark names its piece, which the order's
        // pattern cannot tell from its own state.
        const PlaneBox box = LaidBox(one.plates);
        const double pitch = SpaceWidth(one.plates) + kPieceSpacingMm;
        const std::size_t count = one.plates.size();
        std::vector<Plate> copies = PieceCopies(piece.state, one.plates, quantity,
                                                {0, -(box.Height() + kPlateLayoutGapMm)}, {pitch, 0, 0},
                                                {first, total, {-box.left, laidTop - box.top}, {spaceX, 0, 0}});
        for (std::size_t k = 0; k < copies.size(); ++k) {
            Plate& plate = copies[k];
            const std::string number = std::to_string(k % count + 1);
            plate.shortMark = ShortestText(piece.state.Dn) + "/" + ShortestText(piece.state.Dv) + "-" +
                              (total > 1 ? std::to_string(plate.facts.piece + 1) + "-" : "") +
                              (number.size() < 2 ? "0" : "") + number;
            areas.push_back(plate.facts.area);
            out.plates.push_back(std::move(plate));
        }
        laidTop -= quantity * (box.Height() + kPlateLayoutGapMm);
        spaceX += quantity * pitch;
        first += quantity;
        if (progress) ++progress->done;
    }
    out.settings = order;
    out.settings.quantity = total;
    out.divided = true;
    out.allFit = true;  // each line's plates fit the sheet, or MakePattern refused them
    double blanks = 0;
    for (const Plate& plate : out.plates) blanks += plate.facts.blank.width * plate.facts.blank.height;
    double plateArea = 0;
    for (const double a : areas) plateArea += a;
    out.blankUse = blanks > 0 ? plateArea / blanks : 0;
    std::vector<Polyline> outlines;
    for (const Plate& plate : out.plates) outlines.push_back(plate.outline);
    const Nesting nesting =
        NestOutlinesOnStock(outlines, *order.sheet, order.stock, order.sheetGap, PlateGapOf(order), stop);
    ExpectEveryPlateNested(nesting);
    out.nesting = NestedPattern(out.plates, areas, nesting, out.state.S, lengths);
    if (progress) ++progress->done;
    out.cutSize = CutSize(out.plates);
    out.blankSize = BlankSize(out.cutSize);
    return out;
}

bool DrawnOnSheets(const Pattern& pattern) {
    return pattern.nesting && pattern.nesting->allPlaced && !pattern.nesting->sheets.empty();
}

}  // namespace zem
