#include "pattern/division_choice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "calc/development.h"
#include "calc/strip.h"

namespace zem {

double DivisionCost(const Prices& prices, const StockSheet& sheet, double S, int sheets, const SeamLengths& lengths) {
    // Masses as the window's: area times S times the density of steel, g -> kg.
    const double sheetMass = sheet.width * sheet.height * S * kDensitySteel / 1000;
    return sheets * sheetMass * prices.steelPerKg + lengths.weld / 1000 * prices.weldPerMetre +
           lengths.cut / 1000 * prices.cutPerMetre;
}

namespace {

// Nestings the seam search may spend beyond those of equal shares: each takes about as long as
// one division of the equal-share search, and most are given up early.
constexpr int kSeamNestings = 8;
// Halvings of the room a seam has when it is set as high as its strake's plates fit: 1/64 of
// it, some 30 mm on a 2 m piece.
constexpr int kSeamBisections = 6;
// The lowest a strake may be, as a share of the line 6-A6: lower bands are offcuts, not plates.
constexpr double kLeastStrakeShare = 1.0 / 20;

bool SameDivision(const Division& a, const Division& b) {
    return a.joints == b.joints && a.strakes == b.strakes && a.around == b.around;
}

}  // namespace

NestedFabrication ChooseDivision(const CalcState& st, const LineDeveloper& develop, int halfCount,
                                 const FabricationSettings& settings, double plateGap, std::stop_token stop,
                                 NestingProgress* progress, SeamSearch seams) {
    if (!settings.sheet) throw std::invalid_argument("choosing a division needs a stock sheet");
    const StockSheet& sheet = *settings.sheet;
    const Prices prices = PricesOf(settings, st.S);
    // Strake heights given fix the number of strakes.
    const std::optional<int> strakesGiven = StrakesOf(settings);
    const bool moveSeams = seams == SeamSearch::Moved && settings.strakeHeightsMm.empty();
    std::vector<Division> divisions;
    for (int strakes = 1; strakes <= kChoiceMaxStrakes; ++strakes)
        for (int joints = 1; joints <= kChoiceMaxJoints; ++joints)
            if (!strakesGiven || strakes == *strakesGiven) divisions.push_back({joints, strakes});
    std::stable_sort(divisions.begin(), divisions.end(),
                     [](const Division& a, const Division& b) { return a.Plates() < b.Plates(); });
    std::vector<Division> seamDivisions;
    if (moveSeams)
        for (int strakes = 2; strakes <= kChoiceMaxStrakes; ++strakes)
            for (int joints = 1; joints <= kSeamChoiceMaxJoints; ++joints)
                if (!strakesGiven || strakes == *strakesGiven) seamDivisions.push_back({joints, strakes});
    std::stable_sort(seamDivisions.begin(), seamDivisions.end(),
                     [](const Division& a, const Division& b) { return a.Plates() < b.Plates(); });
    const int seamFamilies = static_cast<int>(seamDivisions.size());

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
    if (progress) progress->total = static_cast<int>(divisions.size()) + seamFamilies;
    chosen.divisionsInChoice = static_cast<int>(divisions.size()) + seamFamilies;
    const auto started = std::chrono::steady_clock::now();
    const auto timeIsUp = [&] {
        return settings.choiceSeconds && first &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= *settings.choiceSeconds;
    };
    // The settings of one division given whole.
    const auto trialOf = [&](const Division& division, const std::vector<double>& heights) {
        FabricationSettings trial = settings;
        trial.joints = division.joints;
        trial.jointAnglesDegrees.clear();
        trial.platesPerStrake.clear();
        trial.jointAnglesByStrake.clear();
        trial.strakes = division.strakes;
        if (!heights.empty()) trial.strakeHeightsMm = heights;
        return trial;
    };
    // Weighs one division given whole, nested only as far as it could still cost less than
    // `limit` and than the last of the best few; among them when it does. Its cost, or nothing
    // when it does not fit or was given up.
    const auto weigh = [&](const FabricationSettings& trial, double limit) -> std::optional<double> {
        std::optional<Fabrication> fitting;
        try {
            fitting = FittingFabrication(st, develop, halfCount, trial);
        } catch (const FabricationError&) {
            return std::nullopt;  // a division the piece cannot take
        }
        if (!fitting) return std::nullopt;  // a plate that no sheet takes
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
        limit = std::min(limit, bar());
        const int byArea = SheetsByArea(area, sheet, settings.sheetGap);
        if (DivisionCost(prices, sheet, st.S, byArea, lengths) >= limit) return std::nullopt;
        // Nested only as far as its sheets could still keep it below the bar.
        int fewerThan = kAnySheets;
        if (std::isfinite(limit)) {
            fewerThan = byArea;
            while (DivisionCost(prices, sheet, st.S, fewerThan, lengths) < limit) ++fewerThan;
        }
        std::optional<Nesting> nesting = NestPlatesIfFewer(fabrication, plateGap, fewerThan, stop);
        ++nested;
        if (!nesting || !nesting->allPlaced) return std::nullopt;
        DivisionCandidate candidate;
        candidate.division = fabrication.division;
        candidate.seamHeights = trial.strakeHeightsMm;
        candidate.plates = static_cast<int>(fabrication.plates.size()) * pieces;
        candidate.sheets = nesting->sheets;
        candidate.steelMass = nesting->sheets * sheet.width * sheet.height * st.S * kDensitySteel / 1000;
        candidate.steelUse = area / (nesting->sheets * sheet.width * sheet.height);
        candidate.weldLength = lengths.weld;
        candidate.cutLength = lengths.cut;
        candidate.cost = DivisionCost(prices, sheet, st.S, nesting->sheets, lengths);
        // One division once among the candidates, with its cheapest seams.
        const auto same = std::find_if(best.begin(), best.end(), [&](const DivisionCandidate& d) {
            return SameDivision(d.division, candidate.division);
        });
        if (same != best.end()) {
            if (same->cost <= candidate.cost) return candidate.cost;
            best.erase(same);
        }
        const auto at = std::upper_bound(best.begin(), best.end(), candidate, better);
        if (at == best.begin()) first.emplace(std::move(fabrication), std::move(*nesting));
        best.insert(at, candidate);
        if (static_cast<int>(best.size()) > kShownDivisions) best.pop_back();
        return candidate.cost;
    };

    for (const Division& division : divisions) {
        if (stop.stop_requested()) throw NestingCancelled();
        if (timeIsUp()) {
            chosen.cutShort = true;
            break;
        }
        ++chosen.divisionsLookedAt;
        if (progress) ++progress->done;
        weigh(trialOf(division, {}), std::numeric_limits<double>::infinity());
    }

    if (moveSeams && !chosen.cutShort) {
        const PieceCircles piece(st);
        const SpaceLine line = SeamLine(piece);
        const double length = Distance(line.lower, line.upper);
        const double least = kLeastStrakeShare * length;
        // The strake seams of a division set from the bottom, each strake as high as its plates
        // fit the sheet and no higher than an equal share of what is left; nothing when even the
        // lowest strake's plates do not fit, or the top strake's do not.
        const auto fitted = [&](const Division& division) -> std::optional<std::vector<double>> {
            const int m = division.strakes;
            std::vector<double> heights;
            bool lowered = false;  // else equal shares stand for these seams
            // The seams above seam k at equal shares of the rest.
            const auto withRest = [&](std::vector<double> h, double at) {
                h.push_back(at);
                const int left = m - 1 - static_cast<int>(h.size());
                for (int i = 1; i <= left; ++i) h.push_back(at + (length - at) * i / (left + 1));
                return h;
            };
            const auto fits = [&](const std::vector<double>& h, int strake) {
                try {
                    return StrakesFitting(st, develop, halfCount, trialOf(division, h)) > strake;
                } catch (const FabricationError&) {
                    return false;
                }
            };
            for (int k = 0; k + 1 < m; ++k) {
                const double below = heights.empty() ? 0 : heights.back();
                double low = below + least;
                double high = below + (length - below) / (m - k);
                // Whole millimetres, rounded down: a lower seam keeps the strake below fitting.
                if (fits(withRest(heights, std::floor(high)), k)) {
                    heights.push_back(std::floor(high));
                    continue;
                }
                if (!fits(withRest(heights, low), k)) return std::nullopt;
                for (int i = 0; i < kSeamBisections; ++i) {
                    const double mid = (low + high) / 2;
                    (fits(withRest(heights, mid), k) ? low : high) = mid;
                }
                heights.push_back(std::floor(low));
                lowered = true;
            }
            if (!lowered) return std::nullopt;
            // The top strake takes what is left.
            try {
                if (StrakesFitting(st, develop, halfCount, trialOf(division, heights)) < m) return std::nullopt;
            } catch (const FabricationError&) {
                return std::nullopt;
            }
            return heights;
        };
        int seamNestings = 0;
        for (const Division& division : seamDivisions) {
            if (stop.stop_requested()) throw NestingCancelled();
            if (seamNestings >= kSeamNestings || timeIsUp()) {
                chosen.cutShort = timeIsUp();
                break;
            }
            ++chosen.divisionsLookedAt;
            if (progress) ++progress->done;
            const std::optional<std::vector<double>> heights = fitted(division);
            if (!heights) continue;
            const int before = nested;
            weigh(trialOf(division, *heights), std::numeric_limits<double>::infinity());
            seamNestings += nested - before;
        }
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
