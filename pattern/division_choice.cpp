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
// Nestings the search with a narrow first strake may spend (below).
constexpr int kNarrowNestings = 4;
// That strake's height, as a share of the line 6-A6.
constexpr double kNarrowShare = 1.0 / 10;
// How far the seams above the first are moved, as a share of the line 6-A6, to take in a plate
// left alone on a sheet.
constexpr double kSeamStepShare = 1.0 / 40;
// Counts around of the other strakes tried besides their nearest to equal lengths: this many
// more or fewer, at most so many divisions made in all.
constexpr int kNarrowCountSteps = 2;
constexpr std::size_t kNarrowTries = 12;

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
    // The seam families are looked at twice: with the seams set from the bottom, and above a
    // narrow first strake.
    if (progress) progress->total = static_cast<int>(divisions.size()) + 2 * seamFamilies;
    chosen.divisionsInChoice = static_cast<int>(divisions.size()) + 2 * seamFamilies;
    const auto started = std::chrono::steady_clock::now();
    const auto timeIsUp = [&] {
        return settings.choiceSeconds && first &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= *settings.choiceSeconds;
    };
    // The settings of one division given whole.
    const auto trialOf = [&](const Division& division, const std::vector<double>& heights) {
        FabricationSettings trial = settings;
        trial.joints.reset();
        if (division.around.empty()) trial.joints = division.joints;
        trial.jointAnglesDegrees.clear();
        trial.platesPerStrake = division.around;
        trial.jointAnglesByStrake.clear();
        trial.strakes = division.strakes;
        if (!heights.empty()) trial.strakeHeightsMm = heights;
        return trial;
    };
    // Weighs one division given whole, nested only as far as it could still cost less than
    // `limit` and than the last of the best few; among them when it does. Its cost, or nothing
    // when it does not fit or was given up.
    // The strips of the division made last: the seam search makes one division at many heights.
    StripCache strips;
    bool passedOver = false;  // the last division weighed cost too much by its area alone
    // A division made, with what its cost is bounded by before it is nested.
    struct Made {
        Fabrication fabrication;
        SeamLengths lengths;  // of the whole order
        double area = 0;      // of the whole order's plates
        int byArea = 0;       // sheets that area needs at least
        double leastCost = 0;
    };
    // The division of the trial's settings when every plate fits the sheet.
    const auto make = [&](const FabricationSettings& trial) -> std::optional<Made> {
        std::optional<Fabrication> fitting;
        try {
            fitting = FittingFabrication(st, develop, halfCount, trial, &strips);
        } catch (const FabricationError&) {
            return std::nullopt;  // a division the piece cannot take
        }
        if (!fitting) return std::nullopt;  // a plate that no sheet takes
        Made made{std::move(*fitting), {}, 0, 0, 0};
        // The whole order is weighed: every piece's welds, cuts and plates.
        const int pieces = std::max(1, settings.quantity);
        made.lengths = LengthsOf(made.fabrication);
        made.lengths.weld *= pieces;
        made.lengths.cut *= pieces;
        for (const CutPlate& plate : made.fabrication.plates) made.area += plate.area;
        made.area *= pieces;
        made.byArea = SheetsByArea(made.area, sheet, settings.sheetGap);
        made.leastCost = DivisionCost(prices, sheet, st.S, made.byArea, made.lengths);
        return made;
    };
    const auto weighMade = [&](const FabricationSettings& trial, Made made, double limit) -> std::optional<double> {
        passedOver = false;
        Fabrication& fabrication = made.fabrication;
        const int pieces = std::max(1, settings.quantity);
        const SeamLengths& lengths = made.lengths;
        const double area = made.area;
        const int byArea = made.byArea;
        // No nesting takes fewer sheets than the area needs: a division that costs too much even
        // so is passed over unnested. Equal cost is not enough: it would rank after the one of
        // that cost found first.
        limit = std::min(limit, bar());
        if (made.leastCost >= limit) {
            passedOver = true;
            return std::nullopt;
        }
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
    // Weighs one division given whole, nested only as far as it could still cost less than
    // `limit` and than the last of the best few; among them when it does. Its cost, or nothing
    // when it does not fit or was given up.
    const auto weigh = [&](const FabricationSettings& trial, double limit) -> std::optional<double> {
        std::optional<Made> made = make(trial);
        if (!made) return std::nullopt;
        return weighMade(trial, std::move(*made), limit);
    };

    // The divisions at equal shares are all made first and nested the cheapest by their area
    // first: the bar of the best few then falls soonest, and the nestings after it are given
    // up early. Of equal bounds, fewer plates first.
    std::vector<std::pair<FabricationSettings, Made>> equalShares;
    for (const Division& division : divisions) {
        if (stop.stop_requested()) throw NestingCancelled();
        ++chosen.divisionsLookedAt;
        if (progress) ++progress->done;
        FabricationSettings trial = trialOf(division, {});
        if (std::optional<Made> one = make(trial)) equalShares.emplace_back(std::move(trial), std::move(*one));
    }
    std::stable_sort(equalShares.begin(), equalShares.end(),
                     [](const auto& a, const auto& b) { return a.second.leastCost < b.second.leastCost; });
    for (auto& [trial, one] : equalShares) {
        if (stop.stop_requested()) throw NestingCancelled();
        if (timeIsUp()) {
            chosen.cutShort = true;
            break;
        }
        weighMade(trial, std::move(one), std::numeric_limits<double>::infinity());
    }

    if (moveSeams && !chosen.cutShort) {
        const PieceCircles piece(st);
        const SpaceLine line = SeamLine(piece);
        const double length = Distance(line.lower, line.upper);
        const double least = kLeastStrakeShare * length;
        // The strake seams of a division set from the bottom, above the seams given, each strake
        // as high as its plates fit the sheet and no higher than an equal share of what is
        // left; nothing when even the lowest strake's plates do not fit, or the top strake's do
        // not, or when, with no seams given, that is equal shares.
        const auto fitted = [&](const Division& division,
                                std::vector<double> heights) -> std::optional<std::vector<double>> {
            const int m = division.strakes;
            bool lowered = !heights.empty();  // else equal shares stand for these seams
            // The seams above seam k at equal shares of the rest.
            const auto withRest = [&](std::vector<double> h, double at) {
                h.push_back(at);
                const int left = m - 1 - static_cast<int>(h.size());
                for (int i = 1; i <= left; ++i) h.push_back(at + (length - at) * i / (left + 1));
                return h;
            };
            // Only strake k's plates are made: the strakes below it, their seams set, fit.
            const auto fits = [&](const std::vector<double>& h, int strake) {
                try {
                    return StrakeFits(st, develop, halfCount, trialOf(division, h), strake, &strips);
                } catch (const FabricationError&) {
                    return false;
                }
            };
            for (int k = static_cast<int>(heights.size()); k + 1 < m; ++k) {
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
                if (StrakesFitting(st, develop, halfCount, trialOf(division, heights), &strips) < m) return std::nullopt;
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
            const std::optional<std::vector<double>> heights = fitted(division, {});
            if (!heights) continue;
            const int before = nested;
            weigh(trialOf(division, *heights), std::numeric_limits<double>::infinity());
            seamNestings += nested - before;
        }

        // A narrow first strake: its plates, short and narrow, fill the room that the wide
        // plates of the strakes above leave on their sheets (the 5 m piece in 14, 12 and 8
        // around takes 13 or 14 sheets where the best of one count in every strake takes 15).
        // For each count around and number of strakes as above, the first strake takes a tenth
        // of the line and the seams above are set as above, with that count in the second
        // strake; every other strake takes as many plates as keep them as long around as the
        // second strake's, by the diameter at its middle, or the nearest count that fits and
        // keeps the joints' offset from the strakes beside it.
        const double narrow = std::floor(kNarrowShare * length);
        // The diameter halfway up a strake, between the two circles' by its share of the line.
        const auto middleDiameter = [&](double below, double above) {
            return st.Dn + (st.Dv - st.Dn) * (below + above) / 2 / length;
        };
        int narrowNestings = 0;
        // Once a division of so many strakes costs too much by its area alone, those of more
        // plates around, with more weld, are not looked at.
        std::vector<bool> tooDear(kChoiceMaxStrakes + 1, false);
        const double fillerLength = (std::max(sheet.width, sheet.height) - 2 * settings.sheetGap) / 2;
        for (const Division& division : seamDivisions) {
            if (chosen.cutShort || narrow < least) break;
            if (stop.stop_requested()) throw NestingCancelled();
            if (narrowNestings >= kNarrowNestings || timeIsUp()) {
                chosen.cutShort = timeIsUp();
                break;
            }
            ++chosen.divisionsLookedAt;
            if (progress) ++progress->done;
            if (tooDear[static_cast<std::size_t>(division.strakes)]) continue;
            const std::optional<std::vector<double>> heights = fitted(division, {narrow});
            if (!heights) continue;
            const int m = division.strakes;
            std::vector<double> bounds{0};
            bounds.insert(bounds.end(), heights->begin(), heights->end());
            bounds.push_back(length);
            const double reference = middleDiameter(bounds[1], bounds[2]);
            // Each count's nearest, then the nearest others in turn, fewest changes first.
            std::vector<int> nearest(static_cast<std::size_t>(m), division.joints);
            for (int k = 0; k < m; ++k)
                if (k != 1)
                    nearest[static_cast<std::size_t>(k)] = std::max(
                        1, static_cast<int>(std::lround(division.joints *
                                                        middleDiameter(bounds[static_cast<std::size_t>(k)],
                                                                       bounds[static_cast<std::size_t>(k) + 1]) /
                                                        reference)));
            std::vector<std::vector<int>> tries{{}};
            for (int k = 0; k < m; ++k) {
                std::vector<std::vector<int>> longer;
                for (const std::vector<int>& t : tries)
                    for (int d = -kNarrowCountSteps; d <= kNarrowCountSteps; ++d) {
                        if (k == 1 && d != 0) continue;
                        std::vector<int> more = t;
                        more.push_back(d);
                        longer.push_back(std::move(more));
                    }
                tries = std::move(longer);
            }
            const auto changes = [](const std::vector<int>& t) {
                int n = 0;
                for (const int d : t) n += std::abs(d);
                return n;
            };
            std::stable_sort(tries.begin(), tries.end(),
                             [&](const std::vector<int>& a, const std::vector<int>& b) { return changes(a) < changes(b); });
            Division counts(division.joints, m);
            std::optional<Made> made;
            for (std::size_t t = 0; t < tries.size() && t < kNarrowTries && !made; ++t) {
                counts.around.clear();
                for (int k = 0; k < m; ++k)
                    counts.around.push_back(std::max(1, nearest[static_cast<std::size_t>(k)] + tries[t][static_cast<std::size_t>(k)]));
                // Plates that fill in are short: two of them end to end along a sheet at most.
                if (kPi * middleDiameter(0, bounds[1]) / counts.around[0] > fillerLength) continue;
                made = make(trialOf(counts, *heights));
            }
            if (!made) continue;
            // Nested only as far as it could still be the cheapest: a runner-up of this kind is
            // not worth its time.
            const int before = nested;
            weighMade(trialOf(counts, *heights), std::move(*made),
                      best.empty() ? std::numeric_limits<double>::infinity() : best.front().cost);
            narrowNestings += nested - before;
            if (passedOver) tooDear[static_cast<std::size_t>(m)] = true;
        }

        // A sheet bought for one plate: when the cheapest leaves a plate alone on a sheet, its
        // seams above the first are moved a little down, then up, and nested again; the greedy
        // placing may then take that plate in (on the 5 m piece, 14, 12 and 8 around with the
        // second seam anywhere from 1125 to 1475 mm take 13 sheets in two places of three, 14 in
        // the rest).
        if (!chosen.cutShort && first && best.front().seamHeights.size() >= 2) {
            const Nesting& laid = first->second;
            std::vector<int> held(static_cast<std::size_t>(laid.sheets), 0);
            for (const PlatePlacement& p : laid.placements)
                if (p.sheet >= 0) ++held[static_cast<std::size_t>(p.sheet)];
            // Of an order, the pieces' plates share sheets, and a piece's lone plate is then
            // hidden among the others': its seams are moved whatever its sheets hold.
            const bool lone = std::count(held.begin(), held.end(), 1) > 0 || settings.quantity > 1;
            const DivisionCandidate cheapest = best.front();
            for (const double step : {-kSeamStepShare * length, kSeamStepShare * length}) {
                if (!lone || timeIsUp() || best.front().sheets < cheapest.sheets) break;
                if (stop.stop_requested()) throw NestingCancelled();
                std::vector<double> heights = cheapest.seamHeights;
                for (std::size_t k = 1; k < heights.size(); ++k) heights[k] = std::floor(heights[k] + step);
                if (!(heights[1] > heights[0] + least) || !(heights.back() + least < length)) continue;
                weigh(trialOf(cheapest.division, heights), cheapest.cost);
            }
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
