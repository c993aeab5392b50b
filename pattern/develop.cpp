#include "pattern/develop.h"
#include "calc/plane.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "calc/convergence.h"
#include "calc/developable.h"

namespace zem {

namespace {


CutDevelopment FromConverged(ConvergedStrip converged, bool developable) {
    CutDevelopment dev;
    dev.developable = developable;
    static_cast<ConvergenceFigures&>(dev) = converged;
    dev.strip = std::move(converged.strip);
    return dev;
}

// The developable half with r times the rulings of the one at 12 divisions: between each two
// neighbouring rulings through named points, r times as many equal steps of the lower angle as
// that one has. Converge compares the strip at n with the one at 4n vertex by vertex (vertex i
// against the stretch around vertex 4i); DevelopableStrip chooses its steps afresh for every n,
// rounding each stretch's count up on its own, so there vertex 4i drifts off vertex i by a few
// steps per stretch and the comparison measures the drift, not the error (the default piece
// never met the 0.05 mm rule that way). Here the counts scale exactly, so the comparison holds,
// and r = 1 is DevelopDevelopable's strip at 12.
struct ScaledDevelopable {
    FlatStrip strip;
    std::array<std::size_t, 7> lowerIndex{};
    std::array<std::size_t, 7> upperIndex{};
};

ScaledDevelopable DevelopableScaled(const PieceCircles& piece, const DevelopableDevelopment& base, int r) {
    const std::vector<SpaceLine>& baseLines = base.strip.lines;
    std::vector<std::size_t> breaks;
    for (std::size_t k = 0; k <= 6; ++k) {
        breaks.push_back(base.lowerIndex[k]);
        breaks.push_back(base.upperIndex[k]);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    const auto scale = static_cast<std::size_t>(r);
    std::vector<SpaceLine> lines{baseLines[breaks.front()]};
    for (std::size_t b = 1; b < breaks.size(); ++b) {
        const SpaceLine& from = baseLines[breaks[b - 1]];
        const SpaceLine& to = baseLines[breaks[b]];
        const std::size_t steps = (breaks[b] - breaks[b - 1]) * scale;
        for (std::size_t j = 1; j < steps; ++j) {
            const double t = from.lowerAngle + (to.lowerAngle - from.lowerAngle) * static_cast<double>(j) /
                                                   static_cast<double>(steps);
            lines.push_back(RulingFromLower(piece, t));
        }
        lines.push_back(to);  // the named ruling itself, exactly as the base has it
    }
    ScaledDevelopable out;
    for (std::size_t k = 0; k <= 6; ++k) {
        out.lowerIndex[k] = base.lowerIndex[k] * scale;
        out.upperIndex[k] = base.upperIndex[k] * scale;
    }
    out.strip = LayFlat(std::move(lines));
    return out;
}

// The developable half at the N of the stopping rule, with its named points.
CutDevelopment DevelopDevelopableCut(const CalcState& st) {
    const PieceCircles piece(st);
    const DevelopableDevelopment base = DevelopDevelopable(st, 12);
    ConvergedStrip converged =
        Converge([&](int n) { return DevelopableScaled(piece, base, n / 12).strip; }, kPi * st.DnNeutral,
                 kPi * st.DvNeutral, 12, kRefinedMaxDivisions);
    const int r = converged.N / 12;
    CutDevelopment dev = FromConverged(std::move(converged), true);
    const ScaledDevelopable named = DevelopableScaled(piece, base, r);
    dev.lowerIndex = named.lowerIndex;
    dev.upperIndex = named.upperIndex;
    for (std::size_t k = 0; k <= 6; ++k) {
        dev.lowerDivision[k] = dev.strip.lower[dev.lowerIndex[k]];
        dev.upperDivision[k] = dev.strip.upper[dev.upperIndex[k]];
    }
    for (std::size_t k = 1; k <= 6; ++k) {
        dev.lowerDivision[6 + k] = Mirror(dev.lowerDivision[k]);
        dev.upperDivision[6 + k] = Mirror(dev.upperDivision[k]);
    }
    return dev;
}

}  // namespace

CutDevelopment CutDevelopmentOf(const RefinedDevelopment& refined) {
    CutDevelopment dev;
    dev.developable = false;
    static_cast<ConvergenceFigures&>(dev) = refined;
    dev.strip.lower = refined.lower;
    dev.strip.upper = refined.upper;
    // Equal angles on both circles: line i leaves and meets them at 2 pi i / N.
    for (std::size_t i = 0; i < refined.lower.size(); ++i) {
        const double angle = 2 * kPi * static_cast<double>(i) / refined.N;
        dev.strip.lines.push_back({{}, {}, angle, angle});
    }
    const std::size_t step = static_cast<std::size_t>(refined.N / 12);
    for (std::size_t k = 0; k <= 6; ++k) dev.lowerIndex[k] = dev.upperIndex[k] = k * step;
    dev.lowerDivision = refined.lowerDivision;
    dev.upperDivision = refined.upperDivision;
    return dev;
}

CutDevelopment DevelopPattern(const CalcState& st) {
    if (DevelopableBand(PieceCircles(st)) == BandReach::Smooth) return DevelopDevelopableCut(st);
    return CutDevelopmentOf(ComputeRefined(st));
}

RolledPlate RolledOf(const CalcState& st, const CutDevelopment& dev) {
    const PieceCircles piece(st);
    RolledPlate rolled;
    // The half's lines mirrored (y -> -y, angles negated) from the seam back to line 1, then
    // the half itself: the order of WholeEdge, so that line i of the outline's lower edge is
    // line i here.
    const std::vector<SpaceLine>& half = dev.strip.lines;
    const auto put = [&](double lowerAngle, double upperAngle) {
        rolled.lower.push_back(piece.Lower(lowerAngle));
        rolled.upper.push_back(piece.Upper(upperAngle));
    };
    for (std::size_t i = half.size() - 1; i >= 1; --i) put(-half[i].lowerAngle, -half[i].upperAngle);
    for (const SpaceLine& line : half) put(line.lowerAngle, line.upperAngle);
    return rolled;
}

Plate PlateOf(const CutDevelopment& dev) {
    Plate plate;
    plate.name = "1";
    plate.outline = WholeOutline(dev.strip.lower, dev.strip.upper);
    plate.bounds = BoundingBox(plate.outline);

    // Vertex indices in the outline: the lower edge runs from the left seam end (its mirrored
    // half reversed) through 0 to the right seam end, then the upper edge back the same way.
    const std::size_t last = dev.strip.lower.size() - 1;  // the seam's index in either half
    const std::size_t lowerZero = last;
    const std::size_t upperZero = 2 * last + 1 + last;
    const auto lowerNames = LowerDivisionNames();
    const auto upperNames = UpperDivisionNames();
    for (std::size_t k = 0; k <= 12; ++k) {
        const std::size_t index = k <= 6 ? lowerZero + dev.lowerIndex[k] : lowerZero - dev.lowerIndex[k - 6];
        plate.points.push_back({lowerNames[k], dev.lowerDivision[k], index});
    }
    for (std::size_t k = 0; k <= 12; ++k) {
        const std::size_t index = k <= 6 ? upperZero - dev.upperIndex[k] : upperZero + dev.upperIndex[k - 6];
        plate.points.push_back({upperNames[k], dev.upperDivision[k], index});
    }
    for (std::size_t k = 0; k <= 12; ++k) {
        if (k == 6 || k == 12) continue;
        plate.marks.push_back({MarkKind::Generator, std::string(lowerNames[k]) + "-" + upperNames[k],
                               dev.lowerDivision[k], dev.upperDivision[k]});
    }
    return plate;
}

}  // namespace zem
