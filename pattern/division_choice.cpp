#include "pattern/division_choice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "calc/development.h"

namespace zem {

double DivisionCost(const Prices& prices, const StockSheet& sheet, double S, int sheets, const SeamLengths& lengths) {
    // Masses as the window's: area times S times the density of steel, g -> kg.
    const double sheetMass = sheet.width * sheet.height * S * kDensitySteel / 1000;
    return sheets * sheetMass * prices.steelPerKg + lengths.weld / 1000 * prices.weldPerMetre +
           lengths.cut / 1000 * prices.cutPerMetre;
}

NestedFabrication ChooseDivision(const CalcState& st, const LineDeveloper& develop, int halfCount,
                                 const FabricationSettings& settings, double plateGap, std::stop_token stop,
                                 NestingProgress* progress) {
    if (!settings.sheet) throw std::invalid_argument("choosing a division needs a stock sheet");
    const StockSheet& sheet = *settings.sheet;
    const Prices prices = PricesOf(settings, st.S);
    // Strake heights given fix the number of strakes.
    const std::optional<int> strakesGiven = StrakesOf(settings);
    std::vector<Division> divisions;
    for (int strakes = 1; strakes <= kChoiceMaxStrakes; ++strakes)
        for (int joints = 1; joints <= kChoiceMaxJoints; ++joints)
            if (!strakesGiven || strakes == *strakesGiven) divisions.push_back({joints, strakes});
    std::stable_sort(divisions.begin(), divisions.end(),
                     [](const Division& a, const Division& b) { return a.Plates() < b.Plates(); });

    NestedFabrication chosen;
    chosen.prices = prices;
    std::vector<DivisionCandidate>& best = chosen.candidates;  // cheapest first
    std::optional<std::pair<Fabrication, Nesting>> first;
    // Cheaper first; of equal cost the one found first, which has no more plates.
    const auto better = [](const DivisionCandidate& a, const DivisionCandidate& b) { return a.cost < b.cost; };
    // The cost a division must stay below to be among the best few.
    const auto bar = [&] {
        return static_cast<int>(best.size()) < kShownDivisions ? std::numeric_limits<double>::infinity()
                                                               : best.back().cost;
    };
    int nested = 0;
    if (progress) progress->total = static_cast<int>(divisions.size());
    chosen.divisionsInChoice = static_cast<int>(divisions.size());
    const auto started = std::chrono::steady_clock::now();
    for (const Division& division : divisions) {
        if (stop.stop_requested()) throw NestingCancelled();
        if (settings.choiceSeconds && first &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= *settings.choiceSeconds) {
            chosen.cutShort = true;
            break;
        }
        ++chosen.divisionsLookedAt;
        if (progress) ++progress->done;
        FabricationSettings trial = settings;
        trial.joints = division.joints;
        trial.jointAnglesDegrees.clear();
        trial.platesPerStrake.clear();
        trial.jointAnglesByStrake.clear();
        trial.strakes = division.strakes;
        std::optional<Fabrication> fitting;
        try {
            fitting = FittingFabrication(st, develop, halfCount, trial);
        } catch (const FabricationError&) {
            continue;  // a division the piece cannot take
        }
        if (!fitting) continue;  // a plate that no sheet takes
        Fabrication& fabrication = *fitting;
        // The whole order is weighed: every piece's welds, cuts and plates.
        const int pieces = std::max(1, settings.quantity);
        SeamLengths lengths = LengthsOf(fabrication);
        lengths.weld *= pieces;
        lengths.cut *= pieces;
        double area = 0;
        for (const CutPlate& plate : fabrication.plates) area += plate.area;
        area *= pieces;
        // No nesting takes fewer sheets than the area needs: a division that costs too much even
        // so is passed over unnested. Equal cost is not enough: it would rank after the one of
        // that cost found first.
        const double limit = bar();
        const int byArea = SheetsByArea(area, sheet, settings.sheetGap);
        if (DivisionCost(prices, sheet, st.S, byArea, lengths) >= limit) continue;
        // Nested only as far as its sheets could still keep it below the bar.
        int fewerThan = kAnySheets;
        if (std::isfinite(limit)) {
            fewerThan = byArea;
            while (DivisionCost(prices, sheet, st.S, fewerThan, lengths) < limit) ++fewerThan;
        }
        std::optional<Nesting> nesting = NestPlatesIfFewer(fabrication, plateGap, fewerThan, stop);
        ++nested;
        if (!nesting || !nesting->allPlaced) continue;
        DivisionCandidate candidate;
        candidate.division = fabrication.division;
        candidate.plates = static_cast<int>(fabrication.plates.size()) * pieces;
        candidate.sheets = nesting->sheets;
        candidate.steelMass = nesting->sheets * sheet.width * sheet.height * st.S * kDensitySteel / 1000;
        candidate.steelUse = area / (nesting->sheets * sheet.width * sheet.height);
        candidate.weldLength = lengths.weld;
        candidate.cutLength = lengths.cut;
        candidate.cost = DivisionCost(prices, sheet, st.S, nesting->sheets, lengths);
        const auto at = std::upper_bound(best.begin(), best.end(), candidate, better);
        if (at == best.begin()) first.emplace(std::move(fabrication), std::move(*nesting));
        best.insert(at, candidate);
        if (static_cast<int>(best.size()) > kShownDivisions) best.pop_back();
    }
    chosen.divisionsNested = nested;
    if (!first) {  // the division MakeFabrication falls back on, its misfits on no sheet
        FabricationSettings fallback = settings;
        fallback.joints.reset();
        fallback.jointAnglesDegrees.clear();
        fallback.platesPerStrake.clear();
        fallback.jointAnglesByStrake.clear();
        fallback.strakes.reset();
        chosen.fabrication = MakeFabrication(st, develop, halfCount, fallback);
        chosen.nesting = NestPlates(chosen.fabrication, plateGap, stop);
        chosen.divisionsNested = nested + 1;
        return chosen;
    }
    chosen.fabrication = std::move(first->first);
    chosen.nesting = std::move(first->second);
    return chosen;
}

}  // namespace zem
