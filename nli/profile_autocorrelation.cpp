#include "nli/profile_autocorrelation.h"

#include <cmath>
#include <cstdint>

#include "nli/double_double.h"

namespace nli {
namespace {

constexpr int kDeg = kProfileDegree;
constexpr int kAuto = kAutocorrelationTerms;
constexpr int kPairs = (kDeg + 1) * (kDeg + 2) / 2;

// lcm(1, …, 19): the common denominator of the autocorrelation table.
constexpr std::int64_t kDenominator = 232792560;

// kPairTable.n[p][j]·kDenominator⁻¹ is the coefficient of u^j in
// T_ab(u) + T_ba(u) (a < b) or T_aa(u), pair p = (a, b) in the order
// a = 0..9, b = a..9, where T_ab(u) = ∫_0^(1−u) v^a·(v+u)^b dv
// = Σ_i C(b,i)·u^(b−i)·(1−u)^(a+i+1)/(a+i+1). The entries are integers below
// 6e9, exact in a double, so â_j = Σ_p d_a·d_b·n[p][j] / kDenominator can be
// summed without rounding the table: the binomial expansion of (1−u)^e makes
// the terms of that sum up to 1e9 times larger than the result for profiles
// with a steep Raman rise, and it is only their compensated sum that keeps
// â_j accurate.
struct PairTable {
  double n[kPairs][kAuto];
};

constexpr PairTable make_pair_table() {
  std::int64_t binom[kAuto][kAuto] = {};
  for (int r = 0; r < kAuto; ++r) {
    binom[r][0] = 1;
    for (int k = 1; k <= r; ++k) binom[r][k] = binom[r - 1][k - 1] + (k < r ? binom[r - 1][k] : 0);
  }
  std::int64_t t[kDeg + 1][kDeg + 1][kAuto] = {};
  for (int a = 0; a <= kDeg; ++a)
    for (int b = 0; b <= kDeg; ++b)
      for (int i = 0; i <= b; ++i) {
        const int e = a + i + 1;
        for (int s = 0; s <= e; ++s) {
          const std::int64_t term = binom[b][i] * binom[e][s] * (kDenominator / e);
          t[a][b][b - i + s] += (s % 2) ? -term : term;
        }
      }
  PairTable table{};
  int p = 0;
  for (int a = 0; a <= kDeg; ++a)
    for (int b = a; b <= kDeg; ++b, ++p)
      for (int j = 0; j < kAuto; ++j)
        table.n[p][j] = static_cast<double>(a == b ? t[a][a][j] : t[a][b][j] + t[b][a][j]);
  return table;
}

constexpr PairTable kPairTable = make_pair_table();

}  // namespace

void unit_span_coefficients(double L, const double* c, std::size_t stride, double* d) {
  double ph = 1.0, pl = 0.0;
  for (int m = 0; m <= kDeg; ++m) {
    const double cm = c[static_cast<std::size_t>(m) * stride];
    double h, e;
    two_prod(cm, ph, h, e);
    d[m] = h + (e + cm * pl);
    two_prod(ph, L, h, e);
    pl = e + pl * L;
    ph = h;
  }
}

// Exact products d_a·d_b, exact table entries and a compensated
// (twice-working-precision) sum per coefficient.
void unit_span_autocorrelation(const double* d, double* ahat) {
  double s[kAuto] = {}, comp[kAuto] = {};
  int p = 0;
  for (int a = 0; a <= kDeg; ++a) {
    for (int b = a; b <= kDeg; ++b, ++p) {
      double ph, pl;
      two_prod(d[a], d[b], ph, pl);
      const double* n = kPairTable.n[p];
      const int top = a + b + 1;  // T_ab has degree a + b + 1
      for (int j = 0; j <= top; ++j) {
        double t, te, u, ue;
        two_prod(ph, n[j], t, te);
        two_sum(s[j], t, u, ue);
        s[j] = u;
        comp[j] += (ue + te) + pl * n[j];
      }
    }
  }
  for (int j = 0; j < kAuto; ++j) ahat[j] = (s[j] + comp[j]) / static_cast<double>(kDenominator);
}

void sine_moments(double x, int count, double* S) {
  if (count <= 0) return;
  const double sn = std::sin(x), cs = std::cos(x);
  const double inv_x = 1.0 / x;
  const double half_sin = std::sin(0.5 * x);
  double s = 2.0 * half_sin * half_sin * inv_x;  // S_0 = (1 − cos x)/x
  double c = sn * inv_x;                         // C_0 = sin(x)/x
  S[0] = s;
  for (int n = 1; n < count; ++n) {
    const double nn = static_cast<double>(n);
    const double s_next = (nn * c - cs) * inv_x;
    c = (sn - nn * s) * inv_x;
    s = s_next;
    S[n] = s;
  }
}

}  // namespace nli
