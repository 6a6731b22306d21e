// The frequency integrals of the 'egn' interference model for one victim
// channel (docs/egn_model.md derives them). Frequencies are offsets from the
// victim's centre (Hz); ν1 = f1 − f and ν2 = f2 − f, so that the phase of the
// four-wave product at accumulated dispersion ζ is ν1·ν2·ζ. Channels are
// rectangular: the victim on [−B_i/2, B_i/2], an interferer on Δ ± B_k/2.
#ifndef LINK_TOOLKIT_EGN_INTEGRALS_H
#define LINK_TOOLKIT_EGN_INTEGRALS_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "nli/diagonal_lanes.h"
#include "nli/egn_tables.h"

namespace nli {

// One span of a link function, H(θ) = Σ_s amplitude_s·e^{iθ·zeta_s}·F_s(a_s·θ):
// length L (m), unit-span profile coefficients d, a = 4π²·β2 (rad/(m·Hz²)),
// zeta = Σ of a·L over the spans before it (rad/Hz²) and the amplitude.
struct EgnSpan {
  double L = 0.0;
  double d[10] = {};
  double a = 0.0;
  double zeta = 0.0;
  double amplitude = 0.0;
};

// Whether every span of the link has the first one's length, profile and
// dispersion and starts where the one before it ends (ζ_s = ζ_{s−1} + a·L):
// the link function is then F(aθ)·e^{iθζ_0}·Σ_s A_s·e^{isθaL}.
bool chain_of_alike_spans(const std::vector<EgnSpan>& spans);

// Highest rate (rad per Hz²) at which any span's phase turns with θ.
double phase_rate(const std::vector<EgnSpan>& spans);

// Self-channel, Gaussian part: for every s, out[s] = ∫_{−1/4}^{1/4} μ(t)·|H_s(B²t)|² dt
// with H_s the link function of spans 0..s and μ the density of t = ν1·ν2/B²
// over the channel's true region (f, f1, f2, f1+f2−f all in the channel).
void sci_gaussian_integral(const std::vector<EgnSpan>& spans, double B, double* out);

// μ(t) for a channel of unit width: 2·[ln(r+/r−) − 2·√(1−4|t|)], r± = (1 ± √(1−4|t|))/2,
// 0 for |t| >= 1/4. ∫μ = 2/3, the volume of the region.
double product_density(double t);

// Per-span tables of ∫_0^q e^{iq'·zeta/a}·F(q') dq' (q = a·θ), shared by the
// diagonal correction terms; `q_top` is the largest |q| a caller will read.
// The self-channel terms read them at θ = ν1·ν2 with f, f+ν1, f+ν2 and
// f+ν1+ν2 in the channel, where |θ| <= B²/4 (the support of μ): tables to
// kSelfChannelReach·|a|·B² hold every read (the rest is room for rounding).
inline constexpr double kSelfChannelReach = 0.26;
std::vector<OddAntiderivative> coherent_span_tables(const std::vector<EgnSpan>& spans, double q_top);

// ∫_0^q |F(q')|² dq' for one span.
OddAntiderivative power_span_table(const EgnSpan& span, double q_top);

// An OddAntiderivative laid out for many reads: Q and g of every edge side by
// side (the two edges of a cell in 64 bytes, one or two cache lines) and
// what every read needs worked out once. Reads give the same values, eight
// at a time (diagonal_integral reads them in lanes).
struct PackedAntiderivative {
  std::vector<double> edges;  // per edge: Re Q, Im Q, Re g, Im g
  double h = 0.0, inverse_h = 0.0, Y = 0.0, tail_inverse = 0.0;
  Complex tail_log = 0.0, end = 0.0, g0 = 0.0;
  std::size_t last_cell = 0;
  bool flat_tail = true;  // no logarithm and no 1/y beyond Y
  PackedAntiderivative() = default;
  explicit PackedAntiderivative(const OddAntiderivative& t);
  // Filling a table in place, its storage reused: reset() sizes it for
  // `cells` cells of width h up to Y; the caller writes every edge; close()
  // sets the tail and what reads take from the edges.
  void reset(std::size_t cells, double h, double Y);
  void close(Complex tail_log, double tail_inverse);
  // The same table as an OddAntiderivative.
  OddAntiderivative unpacked() const;
  // Q at y[0..7] into re[0..7] and im[0..7].
  void read8(const double* y, double* re, double* im) const;
  // The table as the diagonal terms' lane loop reads it (valid while the
  // table lives and keeps its size).
  TableView view() const;
};

// The span tables of coherent_span_tables, each on its own grid (the
// cross-channel terms read far beyond the self-channel reach, where a span's
// own grid reaches furthest), packed for reading; the second form reuses the
// storage of `tables`.
std::vector<PackedAntiderivative> packed_coherent_span_tables(const std::vector<EgnSpan>& spans, double q_top);
void packed_coherent_span_tables(const std::vector<EgnSpan>& spans, double q_top,
                                 std::vector<PackedAntiderivative>& tables);

// The tables of coherent_span_tables in that layout (which coherent_span_tables
// unpacks). Over a chain of alike spans they share one grid, the finest any
// span needs, and one transform per point.
// `tables` is resized to one per span and its storage reused.
void packed_self_channel_tables(const std::vector<EgnSpan>& spans, double q_top,
                                std::vector<PackedAntiderivative>& tables);

// Diagonal correction term: for every s,
//   out[s] = ∫dν2 ∫df |Σ_{s'<=s} amplitude_s'·∫dν1 e^{iθ·zeta}·F(aθ)|²,  θ = ν1·ν2,
// over f ∈ victim, f2 = f+ν2 ∈ victim, f1 = f+ν1 and f1+ν2 ∈ the interferer
// (Δ = 0 and B_k = B_i for the channel itself). `tables` from
// coherent_span_tables of the interferer's spans.
void diagonal_integral(const EgnSpan* spans, const OddAntiderivative* tables, std::size_t count, double delta,
                       double B_i, double B_k, double* out);
void diagonal_integral(const EgnSpan* spans, const PackedAntiderivative* tables, std::size_t count, double delta,
                       double B_i, double B_k, double* out);
inline void diagonal_integral(const std::vector<EgnSpan>& spans, const std::vector<OddAntiderivative>& tables,
                              double delta, double B_i, double B_k, double* out) {
  diagonal_integral(spans.data(), tables.data(), spans.size(), delta, B_i, B_k, out);
}

// Self-channel diagonal and sixth-order terms together: for every s,
//   diagonal[s] = ∫df ∫dν2 |V_s(f, ν2)|²,   sixth[s] = ∫df |∫dν2 V_s(f, ν2)|²,
// V_s(f, ν2) = Σ_{s'<=s} amplitude_s'·∫dν1 e^{iθ·zeta}·F(aθ) over f, f+ν1, f+ν2,
// f+ν1+ν2 in the channel (diagonal[s] equals diagonal_integral with Δ = 0).
void self_channel_correction_integrals(const std::vector<EgnSpan>& spans,
                                       const std::vector<OddAntiderivative>& tables, double B, double* diagonal,
                                       double* sixth);
void self_channel_correction_integrals(const std::vector<EgnSpan>& spans,
                                       const std::vector<PackedAntiderivative>& tables, double B, double* diagonal,
                                       double* sixth);

// Antidiagonal self-channel correction term: for every s,
//   out[s] = ∫df ∫dσ |∫dν1 H_s(ν1·(σ−ν1))|²
// over f, f1, f3 = f+σ, f2 = f+σ−ν1 all in the channel. The span terms are
// read from `tables` (coherent_span_tables, up to |q| = kSelfChannelReach·|a|·B²),
// except over a chain of alike spans, which needs none (`tables` may be empty).
void antidiagonal_integral(const std::vector<EgnSpan>& spans, const std::vector<OddAntiderivative>& tables, double B,
                           double* out);

// Upper bounds of the work of the integrals above, set by their panel and
// cell caps whatever the link: quadrature nodes of one call (per span for
// the ones that run over the spans) and the cells of one table.
struct EgnNodeBounds {
  double sci_gaussian;     // sci_gaussian_integral, span terms per span
  double self_correction;  // self_channel_correction_integrals, table reads per span
  double antidiagonal;     // antidiagonal_integral, table reads per span
  double diagonal;         // diagonal_integral, table reads per span
  double cross_gaussian;   // cross_gaussian_integral, table reads
  double table_cells;      // one OddAntiderivative table
  double power_table_cells;  // one power_span_table
};
EgnNodeBounds egn_node_bounds();

// Cross-channel, Gaussian part, one span: ∫dν2 ∫df ∫dν1 |F(a·ν1·ν2)|² over the
// same region as diagonal_integral. `table` from power_span_table.
double cross_gaussian_integral(const EgnSpan& span, const OddAntiderivative& table, double delta, double B_i,
                               double B_k);

}  // namespace nli

#endif
