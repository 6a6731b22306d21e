// How close the far pairs' curves (nli/pair_curve.h) come to the format
// terms they stand for, on the example link: for every fifth interferer,
// every victim's diagonal term is worked out on its own, and the terms of
// the victims a curve reads are compared with what the curve gives through
// the anchors' worked-out terms, for every prefix of the spans. Prints the
// count, the largest, median and 99th-percentile relative difference.
//   build/tests/nli/nli_pair_curve_probe
// (The fitted profiles are the example link's; β2 −21.7 ps²/km and β3
// 0.14 ps³/km at 193.4 THz, as bench/nli/egn_bench has them.)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/nli/example_link_fits.h"
#include "nli/egn_integrals.h"
#include "nli/pair_curve.h"
#include "nli/profile_autocorrelation.h"

int main() {
  const std::size_t S = 10, C = 96;
  const double beta2 = -21.7e-27, beta3 = 0.14e-39, f_beta = 193.4e12, B = 64e9, L = 80e3;
  const double kPi = 3.14159265358979323846, kFourPiSquared = 4.0 * kPi * kPi;
  std::vector<double> f(C), bandwidth(C, B);
  for (std::size_t ch = 0; ch < C; ++ch) f[ch] = (ch < 48 ? 186.0e12 : 191.2e12) + 100e9 * static_cast<double>(ch % 48);
  auto a_at = [&](double x) { return kFourPiSquared * (beta2 + beta3 * 2.0 * kPi * (x - f_beta)); };
  const std::vector<std::vector<std::pair<std::size_t, std::size_t>>> runs(C, {{0, S}});
  double span_max = 0.0;
  for (std::size_t ch = 0; ch < C; ++ch) span_max = std::fmax(span_max, std::fabs(f[ch] - f[0]));
  std::vector<double> differences;
  for (std::size_t k = 0; k < C; k += 5) {
    // The interferer's spans and tables, as compute_xci_egn builds them.
    std::vector<nli::EgnSpan> own(S);
    double zeta = 0.0;
    for (std::size_t s = 0; s < S; ++s) {
      nli::EgnSpan& e = own[s];
      e.L = L;
      e.a = a_at(f[k]);
      e.zeta = zeta;
      e.amplitude = 1.0;
      zeta += e.a * e.L;
      nli::unit_span_coefficients(L, bench_fixture::kExampleLinkFits[k], 1, e.d);
    }
    double q_top = 0.0;
    for (const nli::EgnSpan& e : own) q_top = std::fmax(q_top, 1.5 * std::fabs(e.a) * (span_max + 2.0 * B) * B);
    std::vector<nli::PackedAntiderivative> tables;
    nli::packed_coherent_span_tables(own, q_top, tables);
    std::vector<double> term(C * S, 0.0), out(S);
    for (std::size_t i = 0; i < C; ++i) {
      if (i == k) continue;
      std::vector<nli::EgnSpan> pair = own;
      const double a = a_at(0.5 * (f[i] + f[k]));
      for (std::size_t s = 0; s < S; ++s) {
        pair[s].a = a;
        pair[s].zeta = a * (own[s].zeta / own[s].a);
      }
      nli::diagonal_integral(pair.data(), tables.data(), S, f[k] - f[i], B, B, out.data());
      std::copy(out.begin(), out.end(), term.begin() + static_cast<std::ptrdiff_t>(i * S));
    }
    const nli::PairCurves plan = nli::plan_pair_curves(k, C, f.data(), bandwidth.data(), runs);
    for (const std::vector<std::size_t>& curve : plan.curves) {
      std::vector<double> x, y;
      for (std::size_t i : curve)
        if (plan.computed[i]) x.push_back(std::log(std::fabs(f[k] - f[i])));
      for (std::size_t i : curve) {
        if (plan.computed[i]) continue;
        for (std::size_t s = 0; s < S; ++s) {
          y.clear();
          for (std::size_t anchor : curve)
            if (plan.computed[anchor]) y.push_back(std::log(term[s + anchor * S]));
          const double read = std::exp(nli::curve_at(x.data(), y.data(), x.size(), std::log(std::fabs(f[k] - f[i]))));
          differences.push_back(std::fabs(read / term[s + i * S] - 1.0));
        }
      }
    }
  }
  if (differences.empty()) return 1;
  std::sort(differences.begin(), differences.end());
  const std::size_t n = differences.size();
  std::printf("terms read off curves: %zu; relative difference: largest %.3g, median %.3g, 99th percentile %.3g\n", n,
              differences.back(), differences[n / 2], differences[n * 99 / 100]);
  return 0;
}
