// Building blocks of the 'egn' interference model: the Fourier transform of a
// fitted span profile, Gauss-Legendre panels, and cumulative tables of a
// function's integral that are read back by Hermite interpolation.
#ifndef LINK_TOOLKIT_EGN_TABLES_H
#define LINK_TOOLKIT_EGN_TABLES_H

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace nli {

using Complex = std::complex<double>;

// F(q) = ∫_0^L p(z)·e^{iqz} dz for the profile p(z) = Σ_{m=0..9} d_m·(z/L)^m
// (d: unit-span coefficients), any real q (rad/m).
Complex span_profile_transform(double L, const double* d, double q);

// The same transform for one span evaluated many times, its coefficients
// formed once, and a caller that already has e^{iqL} passes it in rather
// than having it computed again. Both branches give span_profile_transform's
// values to rounding, in short independent polynomials rather than its
// chains of dependent steps: below |qL| = 4 the power series (moments
// Σ_j d_j/(j+r+1), real and imaginary parts as polynomials in y²), above it
// the integration by parts to the end,
//   ∫_0^1 p(u)·e^{iyu} du = Σ_k (−1)^k·[p^{(k)}(1)·e^{iy} − p^{(k)}(0)]/(iy)^{k+1},
// the upward recurrence's result as four polynomials in 1/y².
class ProfileTransform {
 public:
  static constexpr int kSeriesTerms = 36;  // 4^36/36! < 1e-20
  ProfileTransform() = default;
  ProfileTransform(double L, const double* d);
  // F(q) at y = qL.
  Complex at(double y) const;
  // F(q) at y = qL with (c, s) = (cos y, sin y); these are read only where
  // |y| is at or above the series' range.
  Complex at(double y, double c, double s) const;
  static bool uses_series(double y);
  double length() const { return L_; }
  // F at n points at once: re[j] + i·im[j] = at(y[j], c[j], s[j]). Where no
  // |y| is in the series' range the loops run over all points together.
  void at(std::size_t n, const double* y, const double* c, const double* s, double* re, double* im) const;

 private:
  Complex series(double y) const;
  Complex expansion(double y, double c, double s) const;
  double L_ = 0.0;
  // (−1)^m·moment_{2m}/(2m)! and (−1)^m·moment_{2m+1}/(2m+1)!: the series'
  // real and imaginary parts as polynomials in y².
  double series_even_[kSeriesTerms / 2] = {}, series_odd_[kSeriesTerms / 2] = {};
  // (−1)^k·p^{(k)} at u = 1 (end) and u = 0 (start), k even and odd, with the
  // signs of (−i)^{k+1} folded in: coefficients of polynomials in 1/y².
  double end_even_[5] = {}, end_odd_[5] = {}, start_even_[5] = {}, start_odd_[5] = {};
};

// Nodes and weights of the 8-point Gauss-Legendre rule on [-1, 1].
inline constexpr int kGaussPoints = 8;
const double* gauss_nodes();
const double* gauss_weights();

// Calls f(x, w) for the Gauss-Legendre nodes of `panels` equal panels of
// [a, b], w the quadrature weight of x.
template <class F>
void gauss_panels(double a, double b, std::size_t panels, F&& f) {
  const double* x = gauss_nodes();
  const double* w = gauss_weights();
  const double width = (b - a) / static_cast<double>(panels);
  for (std::size_t p = 0; p < panels; ++p) {
    const double mid = a + (static_cast<double>(p) + 0.5) * width, half = 0.5 * width;
    for (int k = 0; k < kGaussPoints; ++k) f(mid + half * x[k], half * w[k]);
  }
}

// Panel edges over (0, top]: geometric (ratio 2) from `finest` up to
// `uniform_from`, then equal panels no wider than `width` (at most
// `max_uniform` of them) up to `uniform_to`, then geometric again (ratio 2)
// up to top. The first panel is [0, finest].
std::vector<double> graded_edges(double top, double finest, double uniform_from, double width,
                                 std::size_t max_uniform, double uniform_to = HUGE_VAL);

// Q(y) = ∫_0^y g(q) dq of a function with g(−q) = conj(g(q)), tabulated on
// [0, Y] at edges k·h with g itself, read by cubic Hermite interpolation
// (exact derivative at both edges). Beyond Y the tail is
// Q(Y) + tail_log·ln(y/Y) + tail_inverse·(1/Y − 1/y), the integral of the
// non-oscillating part of g's expansion in 1/q; Q(−y) = −conj(Q(y)).
struct OddAntiderivative {
  double h = 0.0, Y = 0.0;
  std::vector<Complex> Q, g;
  Complex tail_log = 0.0;
  double tail_inverse = 0.0;
  // Of a real table, the integral of Q at every edge, when filled.
  std::vector<double> R;
  Complex operator()(double y) const;
  // g(y) itself, cubic through the four nearest edges; NaN beyond the table,
  // for the caller to evaluate g.
  Complex value(double y) const;
};

// The cell of s = y/h (s >= 0) in a table whose last cell is `last_cell`:
// floor(s), and the last cell from there on. NaN, or a value beyond the
// integers' range (a cell width that underflows), takes the last cell
// rather than an undefined conversion.
inline std::size_t cell_of(double s, std::size_t last_cell) {
  if (!(s < static_cast<double>(last_cell))) return last_cell;
  return static_cast<std::size_t>(s);
}

// The grid of a table over [0, Y] with cells no wider than h_max (at most
// max_cells cells; Y shrinks to max_cells·h_max otherwise): Y, h and room
// for Q and g at every edge, not yet filled.
inline OddAntiderivative table_grid(double Y, double h_max, std::size_t max_cells) {
  OddAntiderivative t;
  // The count is capped while a double: a cast beyond the integers' range
  // (a reach far beyond any link, or NaN) would be undefined.
  const double wanted = std::floor(Y / h_max) + 1.0;
  std::size_t cells = max_cells;
  if (wanted <= static_cast<double>(max_cells))
    cells = static_cast<std::size_t>(wanted);
  else
    Y = h_max * static_cast<double>(cells);
  t.Y = Y;
  t.h = Y / static_cast<double>(cells);
  t.Q.resize(cells + 1);
  t.g.resize(cells + 1);
  return t;
}

// Tabulates ∫_0^y g over [0, Y] on table_grid(Y, h_max, max_cells).
template <class G>
OddAntiderivative tabulate_odd_antiderivative(G&& g, double Y, double h_max, std::size_t max_cells) {
  OddAntiderivative t = table_grid(Y, h_max, max_cells);
  const std::size_t cells = t.Q.size() - 1;
  t.Q[0] = 0.0;
  t.g[0] = g(0.0);
  // 4-point Gauss-Legendre per cell: g turns by at most a fraction of a
  // radian over a cell, far below what the rule integrates exactly.
  static constexpr double x4[2] = {0.33998104358485626, 0.86113631159405258};
  static constexpr double w4[2] = {0.65214515486254614, 0.34785484513745386};
  const double half = 0.5 * t.h;
  for (std::size_t k = 0; k < cells; ++k) {
    const double mid = t.h * (static_cast<double>(k) + 0.5);
    const Complex sum = (w4[0] * half) * (g(mid - half * x4[0]) + g(mid + half * x4[0])) +
                        (w4[1] * half) * (g(mid - half * x4[1]) + g(mid + half * x4[1]));
    t.Q[k + 1] = t.Q[k] + sum;
    t.g[k + 1] = g(mid + half);
  }
  return t;
}

}  // namespace nli

#endif
