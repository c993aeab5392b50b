#include "calc/convergence.h"

#include <algorithm>
#include <cmath>

namespace zem {

namespace {

// Distance from p to the chain fine[first..last] (indices clamped to the chain).
double DistanceToStretch(PlanePoint p, const Polyline& fine, std::ptrdiff_t first, std::ptrdiff_t last) {
    const auto size = static_cast<std::ptrdiff_t>(fine.size());
    first = std::clamp<std::ptrdiff_t>(first, 0, size - 1);
    last = std::clamp<std::ptrdiff_t>(last, 0, size - 1);
    double nearest = Distance(p, fine[static_cast<std::size_t>(first)]);
    for (std::ptrdiff_t i = first + 1; i <= last; ++i)
        nearest = std::min(nearest, DistanceToSegment(p, fine[static_cast<std::size_t>(i - 1)],
                                                      fine[static_cast<std::size_t>(i)]));
    return nearest;
}

double EdgeDeviation(const Polyline& coarse, const Polyline& fine, int factor) {
    double worst = 0;
    const std::ptrdiff_t k = factor;
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        // Point i of coarse lies at the angle of point k i of fine; one coarse step either side
        // covers the drift of a coarse development many times over.
        const auto at = static_cast<std::ptrdiff_t>(i) * k;
        worst = std::max(worst, DistanceToStretch(coarse[i], fine, at - k, at + k));
        if (i + 1 < coarse.size()) {
            const PlanePoint mid{(coarse[i].x + coarse[i + 1].x) / 2, (coarse[i].y + coarse[i + 1].y) / 2};
            worst = std::max(worst, DistanceToStretch(mid, fine, at - k, at + 2 * k));
        }
    }
    return worst;
}

ConvergedStrip Evaluate(const StripDeveloper& develop, int n, double lowerLength, double upperLength) {
    ConvergedStrip out;
    out.N = n;
    out.strip = develop(n);
    const FlatStrip fine = develop(kFineFactor * n);
    out.outlineDeviation = kFineBoundFactor * OutlineDeviation(out.strip, fine, kFineFactor);
    // The other half is the mirror image: the whole edge is twice the half.
    out.lowerLengthError = std::abs(lowerLength - 2 * PolylineLength(out.strip.lower));
    out.upperLengthError = std::abs(upperLength - 2 * PolylineLength(out.strip.upper));
    out.goalMet = out.outlineDeviation <= kOutlineToleranceMm &&
                  out.lowerLengthError <= kEdgeLengthToleranceMm &&
                  out.upperLengthError <= kEdgeLengthToleranceMm;
    return out;
}

}  // namespace

double OutlineDeviation(const FlatStrip& coarse, const FlatStrip& fine, int factor) {
    return std::max(EdgeDeviation(coarse.lower, fine.lower, factor),
                    EdgeDeviation(coarse.upper, fine.upper, factor));
}

ConvergedStrip Converge(const StripDeveloper& develop, double lowerLength, double upperLength,
                        int step, int limit) {
    // Both measures fall steadily with n (as 1/n^2), so the first n that passes is found by
    // doubling and then bisecting between the last failure and the first pass.
    int failed = 0;  // in multiples of step; 0: nothing tried
    int passed = 0;
    const int top = std::max(1, limit / step);
    ConvergedStrip best;
    for (int m = 1;; m = std::min(2 * m, top)) {
        ConvergedStrip trial = Evaluate(develop, m * step, lowerLength, upperLength);
        if (trial.goalMet) {
            passed = m;
            best = std::move(trial);
            break;
        }
        failed = m;
        if (m == top) return trial;
    }
    while (passed - failed > 1) {
        const int m = failed + (passed - failed) / 2;
        ConvergedStrip trial = Evaluate(develop, m * step, lowerLength, upperLength);
        if (trial.goalMet) {
            passed = m;
            best = std::move(trial);
        } else {
            failed = m;
        }
    }
    return best;
}

}  // namespace zem
