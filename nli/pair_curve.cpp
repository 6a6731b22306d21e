#include "nli/pair_curve.h"

#include <algorithm>
#include <cmath>

namespace nli {

PairCurves plan_pair_curves(std::size_t k, std::size_t C, const double* center, const double* bandwidth,
                            const std::vector<std::vector<std::pair<std::size_t, std::size_t>>>& runs) {
  PairCurves plan;
  plan.computed.assign(C, 1);
  // Victims grouped by side, bandwidth and lit spans, in the order of their
  // index (a total order: the plan depends on the link alone).
  std::vector<char> placed(C, 0);
  for (std::size_t i = 0; i < C; ++i) {
    if (i == k || placed[i]) continue;
    const bool above = center[k] > center[i];
    std::vector<std::size_t> group;
    for (std::size_t j = i; j < C; ++j)
      if (j != k && !placed[j] && (center[k] > center[j]) == above && bandwidth[j] == bandwidth[i] &&
          runs[j] == runs[i]) {
        placed[j] = 1;
        group.push_back(j);
      }
    // A curve is drawn through distinct |Δ| > 0 only: a victim at the
    // interferer's frequency, or two at one frequency, leave the group to be
    // worked out whole.
    std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
      return std::fabs(center[k] - center[a]) < std::fabs(center[k] - center[b]);
    });
    bool distinct = !group.empty() && center[k] != center[group[0]];
    for (std::size_t m = 1; m < group.size() && distinct; ++m)
      distinct = std::fabs(center[k] - center[group[m]]) != std::fabs(center[k] - center[group[m - 1]]);
    if (!distinct) continue;
    // Anchors: every victim within the exact reach, then outwards the
    // farthest victim within kAnchorRatio of the last anchor (the next one
    // where none is), and the farthest of all.
    const double reach = kExactPairBandwidths * 0.5 * (bandwidth[i] + bandwidth[k]);
    std::vector<char> anchor(group.size(), 0);
    std::size_t last = group.size();
    for (std::size_t m = 0; m < group.size(); ++m)
      if (std::fabs(center[k] - center[group[m]]) <= reach) {
        anchor[m] = 1;
        last = m;
      }
    std::size_t m = last == group.size() ? 0 : last + 1;
    if (last == group.size() && !group.empty()) {
      anchor[0] = 1;
      last = 0;
      m = 1;
    }
    while (m < group.size()) {
      const double limit = kAnchorRatio * std::fabs(center[k] - center[group[last]]);
      std::size_t next = m;
      while (next + 1 < group.size() && std::fabs(center[k] - center[group[next + 1]]) <= limit) ++next;
      anchor[next] = 1;
      last = next;
      m = next + 1;
    }
    if (!group.empty()) anchor.back() = 1;
    std::size_t anchors = 0;
    for (char a : anchor) anchors += a;
    // A curve needs four anchors and someone to read it.
    if (anchors < 4 || anchors == group.size()) continue;
    for (std::size_t n = 0; n < group.size(); ++n) plan.computed[group[n]] = anchor[n];
    plan.curves.push_back(std::move(group));
  }
  return plan;
}

double curve_at(const double* x, const double* y, std::size_t n, double x_at) {
  // The interval [x[m], x[m+1]] that holds x_at, then its four points.
  std::size_t m = static_cast<std::size_t>(std::upper_bound(x, x + n, x_at) - x);
  m = m == 0 ? 0 : m - 1;
  const std::size_t lo = std::min(m == 0 ? 0 : m - 1, n - 4);
  double sum = 0.0;
  for (std::size_t a = lo; a < lo + 4; ++a) {
    double w = y[a];
    for (std::size_t b = lo; b < lo + 4; ++b)
      if (b != a) w *= (x_at - x[b]) / (x[a] - x[b]);
    sum += w;
  }
  return sum;
}

}  // namespace nli
