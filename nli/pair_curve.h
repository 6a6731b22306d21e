// The format terms of far channel pairs read off a curve. For one interferer,
// the cross-channel format term of a victim far from it (|Δ| beyond
// kExactPairBandwidths of the pair's mean bandwidth) is a smooth function of
// log|Δ| (about 1/|Δ|, with the dispersion at the pair's mid frequency moving
// slowly): among victims of one bandwidth and the same lit spans, on one side
// of the interferer, the term is worked out at anchors, consecutive ones at
// most kAnchorRatio apart in |Δ|, and read off the cubic in log|Δ| through the
// four anchors around the others (of log(term/γ²), γ the victim's nonlinear
// coefficient). On the example link that is within 1.1e-4 of each such term
// worked out on its own (docs/egn_model.md §7).
#ifndef LINK_TOOLKIT_PAIR_CURVE_H
#define LINK_TOOLKIT_PAIR_CURVE_H

#include <cstddef>
#include <utility>
#include <vector>

namespace nli {

inline constexpr double kExactPairBandwidths = 16.0;
inline constexpr double kAnchorRatio = 1.2;

// Which victims of interferer k have their format term worked out
// (`computed`: the anchors, and every victim where no curve applies) and,
// per curve, its victims sorted by |Δ| (anchors and the others). `runs[i]`
// are victim i's lit spans. The caller makes sure that a victim's γ is the
// same in every span, so that term/γ² depends on the interferer, Δ and the
// victim's bandwidth and lit spans alone.
struct PairCurves {
  std::vector<char> computed;
  std::vector<std::vector<std::size_t>> curves;
};
PairCurves plan_pair_curves(std::size_t k, std::size_t C, const double* center, const double* bandwidth,
                            const std::vector<std::vector<std::pair<std::size_t, std::size_t>>>& runs);

// The cubic through the four points (x[j], y[j]) of x[lo..lo+3] whose
// middle interval holds at (or the nearest four at an end), at x_at; x
// ascending, n >= 4.
double curve_at(const double* x, const double* y, std::size_t n, double x_at);

}  // namespace nli

#endif
