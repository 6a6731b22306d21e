#include "nli/egn_integrals.h"

#include <algorithm>
#include <cmath>

#include "contract/contract.h"
#include "nli/diagonal_lanes.h"
#include "nli/diagonal_lanes_kernel.h"
#include "simd/lanes.h"

namespace nli {

namespace {

// Table cells: the integrand turns by at most this many radians per cell.
constexpr double kCellPhase = 0.25;
constexpr std::size_t kMaxCells = 4096;
// The |F|² tables stop at Y·L = 256: beyond, their non-oscillating tail
// leaves out 2·p(0)·p(L)·cos(qL)/q², which moves the cross-channel Gaussian
// part by about 1e-5 there (against 4096 cells, both with converged ν2 panels).
constexpr std::size_t kPowerCells = 1024;
// Outer panels: geometric from this fraction of the scale on which the
// integrand varies, uniform (at most kMaxPanels) beyond a few scales.
constexpr double kFinest = 1e-3;
constexpr std::size_t kMaxPanels = 1024;
// Terms read from antiderivative tables turn with ν2 only through the parts of
// the tables that oscillate, which fade like 1/(ν2·ν1·ζ): their ν2 panels are
// uniform up to this many scales and geometric beyond, and their f panels few.
constexpr double kResolvedScales = 16.0;
constexpr std::size_t kFPanels = 1;
// The ν2 panels of the cross-channel terms: below a hundredth of the scale
// the integrand is flat to 1e-4 and a panel holds it; in the uniform part its
// phase turns by about 4 rad per panel, as in the self-channel Gaussian part.
constexpr double kDiagonalFinest = 1e-2;
constexpr double kDiagonalWidth = 4.0;
// Fewer f nodes where the integrand turns slowly over the f range: errors of
// the 2- and 4-point Gauss rules, (φ/2)⁴/4!·… and (φ/2)⁸/8!·…, stay below 1e-8.
constexpr double kTwoPointPhase = 0.02;
constexpr double kFourPointPhase = 0.5;
constexpr double kGauss2 = 0.57735026918962576;  // 1/√3, weight 1
constexpr double kGauss4x[2] = {0.33998104358485626, 0.86113631159405258};
constexpr double kGauss4w[2] = {0.65214515486254614, 0.34785484513745386};
// The |ν2| panels of the cross-channel Gaussian part. Its integrand turns
// with |ν2| at the rate of the four-wave phase, reach·rate, with an amplitude
// that fades only once the phase across the channels, B·rate·|ν2|, is large:
// geometric (ratio 2) from a hundredth of the scale 1/(reach·rate) to 4 of
// them, uniform panels of 16 rad of that phase (8 nodes hold them to well
// below the fading amplitude) up to 16 scales or 4 of the scale
// 1/(B·rate), whichever is further, and geometric again up to min(B_i, B_k).
constexpr double kCrossFinest = 1e-2;
constexpr double kCrossWidth = 16.0;
constexpr double kCrossFadeScales = 4.0;
constexpr std::size_t kCrossMaxUniform = 256;
// The antidiagonal term is integrated directly (no table reads it). Its σ
// panels are capped here and its ν1 panels at four times as many: on the
// validation links (docs/egn_model.md) caps of 4 and 32 give the same
// interference to 0.01 dB, and on the 10-span 64 GBd example link the term
// is a few per cent of the total; the cap bounds its cost there.
constexpr std::size_t kAntidiagonalPanels = 4;

Complex span_term(const EgnSpan& s, double theta) {
  const double phase = theta * s.zeta;
  return Complex(std::cos(phase), std::sin(phase)) * span_profile_transform(s.L, s.d, s.a * theta);
}

std::vector<double> second_antiderivative_edges(const OddAntiderivative& t);

// Whether two spans have the same transform F(a·θ) for every θ.
bool same_shape(const EgnSpan& x, const EgnSpan& y) {
  if (x.L != y.L || x.a != y.a) return false;
  for (int m = 0; m < 10; ++m)
    if (x.d[m] != y.d[m]) return false;
  return true;
}

double profile_end(const EgnSpan& s) {
  double p = 0.0;
  for (int m = 0; m < 10; ++m) p += s.d[m];
  return p;
}

// Calls f(x, w) over [lo, hi] in `panels` Gauss panels, nothing if empty.
template <class F>
void over(double lo, double hi, std::size_t panels, F&& f) {
  if (hi > lo) gauss_panels(lo, hi, panels, f);
}

// For an integrand even about the middle of [lo, hi]: calls f(x, 2·w) for
// the first half of the Gauss nodes of `panels` equal panels (node k of
// panel p mirrors node 7−k of panel panels−1−p), which gives the integral
// over the whole range. Nothing if empty.
template <class F>
void symmetric_half(double lo, double hi, std::size_t panels, F&& f) {
  if (!(hi > lo)) return;
  const double* x = gauss_nodes();
  const double* w = gauss_weights();
  const double width = (hi - lo) / static_cast<double>(panels), half = 0.5 * width;
  const std::size_t nodes = panels * kGaussPoints;
  for (std::size_t j = 0; j < nodes / 2; ++j) {
    const std::size_t p = j / kGaussPoints, k = j % kGaussPoints;
    f(lo + (static_cast<double>(p) + 0.5) * width + half * x[k], 2.0 * half * w[k]);
  }
}

// Panels over [lo, hi] such that a phase turning at `rate` per unit moves by
// at most `per_panel` radians in each, at least 1, at most cap.
std::size_t panels_for(double length, double rate, double per_panel, std::size_t cap) {
  const double n = std::ceil(length * rate / per_panel);
  if (!(n >= 1.0)) return 1;
  return n > static_cast<double>(cap) ? cap : static_cast<std::size_t>(n);
}

// Panels a graded range adds below and above its uniform part: ratio 2 from
// its finest panel, which no double range outgrows in this many steps
// where the phases are resolved.
constexpr double kGeometricPanels = 64.0;

}  // namespace

EgnNodeBounds egn_node_bounds() {
  EgnNodeBounds b;
  const double graded = kGaussPoints * (static_cast<double>(kMaxPanels) + 2.0 * kGeometricPanels);
  b.sci_gaussian = kGaussPoints * (16.0 * static_cast<double>(kMaxPanels) + 2.0 * kGeometricPanels);
  // f panels times both signs of ν2, two reads per node.
  b.self_correction = 4.0 * kGaussPoints * 2.0 * graded * 2.0;
  b.antidiagonal = static_cast<double>(kAntidiagonalPanels) * kGaussPoints * 2.0 * kGaussPoints * 4.0 *
                   static_cast<double>(kAntidiagonalPanels) * kGaussPoints;
  b.diagonal = 2.0 * graded * static_cast<double>(kFPanels) * kGaussPoints * 2.0;
  // One sign of ν2, four reads of R per node.
  b.cross_gaussian = kGaussPoints * (static_cast<double>(kCrossMaxUniform) + 2.0 * kGeometricPanels) * 4.0;
  b.table_cells = static_cast<double>(kMaxCells) + 1.0;
  b.power_table_cells = static_cast<double>(kPowerCells) + 1.0;
  return b;
}

double phase_rate(const std::vector<EgnSpan>& spans) {
  double r = 0.0;
  for (const EgnSpan& s : spans) r = std::fmax(r, std::fabs(s.zeta) + std::fabs(s.a) * s.L);
  return r;
}

double product_density(double t) {
  t = std::fabs(t);
  if (!(t < 0.25)) return 0.0;
  if (t == 0.0) return HUGE_VAL;
  const double s = std::sqrt(1.0 - 4.0 * t);
  // r+/r− = (1+s)/(1−s) with 1−s = 4t/(1+s), free of cancellation.
  const double ratio = (1.0 + s) * (1.0 + s) / (4.0 * t);
  return 2.0 * (std::log(ratio) - 2.0 * s);
}

bool chain_of_alike_spans(const std::vector<EgnSpan>& spans) {
  for (std::size_t s = 1; s < spans.size(); ++s)
    if (!same_shape(spans[0], spans[s]) || spans[s].zeta != spans[s - 1].zeta + spans[s - 1].a * spans[s - 1].L)
      return false;
  return true;
}

namespace {

// The t panels of the Gaussian part, shared by both of its evaluations.
std::vector<double> sci_gaussian_edges(double rate) {
  const double tau = rate > 0.0 ? 1.0 / rate : 0.25;
  // Uniform panels over which the fastest phase turns by at most 8 rad: the
  // 8-point rule's error there, 8^16·(8!)^4/(17·(16!)^3) ≈ 5e-9 of that
  // term, is far below what the integral needs (panels of 4 rad change the
  // example link's interference by 3e-11). μ has a logarithmic peak at 0:
  // finer grading there than elsewhere.
  return graded_edges(0.25, 1e-3 * kFinest * tau, 4.0 * tau, 8.0 * tau, 16 * kMaxPanels);
}

// The Gaussian part over a chain of alike spans. With w = e^{iθaL},
// |H_s|² = |F|²·|Σ_{s'<=s} A_s'·w^{s'}|² = |F|²·Σ_m c_{s,m}·cos(m·θaL), so
// the t integral is needed only for the moments
//   I_m = ∫ μ(t)·|F(aB²t)|²·cos(m·aLB²t) dt,   m = 0..S−1,
// and out[s] = Σ_m c_{s,m}·I_m with c_{s,0} = Σ A², c_{s,m} = 2·Σ A_s'·A_{s'−m}.
// One transform, one phase and one density per node, whatever the spans.
void sci_gaussian_alike(const std::vector<EgnSpan>& spans, double B, double* out) {
  const std::size_t S = spans.size();
  const EgnSpan& first = spans[0];
  const ProfileTransform F(first.L, first.d);
  const double kappa = first.a * first.L * B * B;  // y = θaL = κ·t
  const std::vector<double> e = sci_gaussian_edges(phase_rate(spans) * B * B);
  const double* x = gauss_nodes();
  const double* wg = gauss_weights();
  std::vector<double> I(S, 0.0);
  // e^{iκ·half·x_k} for the panel half-width last seen: the uniform panels
  // share it (to rounding; their nodes are placed with the shared value).
  double half_seen = -1.0;
  Complex offset[kGaussPoints];
  for (std::size_t p = 0; p + 1 < e.size(); ++p) {
    const double mid = 0.5 * (e[p] + e[p + 1]);
    double half = 0.5 * (e[p + 1] - e[p]);
    if (std::fabs(half - half_seen) <= 1e-13 * half) {
      half = half_seen;
    } else {
      half_seen = half;
      for (int k = 0; k < kGaussPoints; ++k) {
        const double phase = kappa * half * x[k];
        offset[k] = Complex(std::cos(phase), std::sin(phase));
      }
    }
    const double mid_phase = kappa * mid;
    const Complex centre(std::cos(mid_phase), std::sin(mid_phase));
    for (int k = 0; k < kGaussPoints; ++k) {
      const double t = mid + half * x[k];
      const double y = kappa * t;
      const Complex turn(centre.real() * offset[k].real() - centre.imag() * offset[k].imag(),
                         centre.real() * offset[k].imag() + centre.imag() * offset[k].real());
      const double weight = 2.0 * half * wg[k] * product_density(t) * std::norm(F.at(y, turn.real(), turn.imag()));
      // cos(m·y) by the Chebyshev recurrence: its rounding grows like m²·ε.
      const double c1 = turn.real();
      double before = 1.0, now = c1;
      I[0] += weight;
      for (std::size_t m = 1; m < S; ++m) {
        I[m] += weight * now;
        const double next = 2.0 * c1 * now - before;
        before = now;
        now = next;
      }
    }
  }
  // out[s] = Σ_{s'<=s} A_s'²·I_0 + 2·Σ_{m>=1} Σ_{s'=m..s} A_s'·A_{s'−m}·I_m, built up over s.
  std::vector<double> c(S, 0.0);
  for (std::size_t s = 0; s < S; ++s) {
    c[0] += spans[s].amplitude * spans[s].amplitude;
    for (std::size_t m = 1; m <= s; ++m) c[m] += 2.0 * spans[s].amplitude * spans[s - m].amplitude;
    double sum = 0.0;
    for (std::size_t m = 0; m <= s; ++m) sum += c[m] * I[m];
    out[s] = sum;
  }
}

}  // namespace

void sci_gaussian_integral(const std::vector<EgnSpan>& spans, double B, double* out) {
  const std::size_t S = spans.size();
  for (std::size_t s = 0; s < S; ++s) out[s] = 0.0;
  const double rate = phase_rate(spans) * B * B;  // radians per unit t
  if (S == 0) return;
  if (chain_of_alike_spans(spans)) return sci_gaussian_alike(spans, B, out);
  const std::vector<double> e = sci_gaussian_edges(rate);
  // Spans of the same length, profile and dispersion share one transform per
  // node (the same operations as their own would be: the same bits).
  std::vector<std::size_t> source(S);
  for (std::size_t s = 0; s < S; ++s) {
    source[s] = s;
    for (std::size_t r = 0; r < s; ++r)
      if (same_shape(spans[r], spans[s])) {
        source[s] = source[r];
        break;
      }
  }
  // A span alike to the one before it starts where that one's phase ends,
  // ζ_s = ζ_{s−1} + a·L: its phase factor is the previous one turned by
  // e^{iθ·a·L}, one product in place of a sine and cosine (deliberate: the
  // rounding differs from a direct evaluation by about 1e-13 rad).
  std::vector<bool> follows(S, false);
  for (std::size_t s = 1; s < S; ++s)
    follows[s] = same_shape(spans[s - 1], spans[s]) && spans[s].zeta == spans[s - 1].zeta + spans[s - 1].a * spans[s - 1].L;
  std::vector<Complex> F(S);
  for (std::size_t p = 0; p + 1 < e.size(); ++p) {
    gauss_panels(e[p], e[p + 1], 1, [&](double t, double w) {
      const double weight = 2.0 * w * product_density(t);  // μ is even in t and so is |H|²
      const double theta = B * B * t;
      Complex sum = 0.0, rotor = 0.0, turn = 0.0;
      for (std::size_t s = 0; s < S; ++s) {
        const EgnSpan& sp = spans[s];
        if (source[s] == s) F[s] = span_profile_transform(sp.L, sp.d, sp.a * theta);
        if (follows[s]) {
          if (s == 1 || !follows[s - 1]) {
            const double step = theta * (sp.a * sp.L);
            turn = Complex(std::cos(step), std::sin(step));
          }
          rotor = Complex(rotor.real() * turn.real() - rotor.imag() * turn.imag(),
                          rotor.real() * turn.imag() + rotor.imag() * turn.real());
        } else {
          const double phase = theta * sp.zeta;
          rotor = Complex(std::cos(phase), std::sin(phase));
        }
        const Complex& f = F[source[s]];
        sum += sp.amplitude * Complex(rotor.real() * f.real() - rotor.imag() * f.imag(),
                                      rotor.real() * f.imag() + rotor.imag() * f.real());
        out[s] += weight * std::norm(sum);
      }
    });
  }
}

namespace {

// One span's table of ∫_0^q e^{iq'Z}·F(q') dq' on the cells of
// tabulate_odd_antiderivative. The cell integral takes the 4-point
// Gauss-Lobatto rule (exact to degree 5 like the 3-point Gauss rule; on a
// cell over which g turns by 0.25 rad its error is about 1e-11 of the cell's
// integral): the two edges, whose values the table holds anyway, and two
// inner points. The points of one place in the cell lie on a uniform grid,
// so their phases e^{iqZ} and e^{iqL} are turned by products (from block to
// block of 16 cells, and within a block by the powers of one cell's turn),
// computed afresh every 256 cells so that rounding cannot build up (below
// 1e-14 rad between anchors), and a block's points are evaluated together.
// The tables of n spans that share one transform (the same length and
// profile), span s + 1 lying one length further than span s (a chain of
// alike spans, or a single span), all on the grid of the one whose phase
// turns fastest, laid out for reading. The transform at each point is formed
// once and serves every span: span s + 1's phase e^{iqZ} is span s's times
// e^{iqL}.
void coherent_tables_sharing_transform(const EgnSpan* spans, std::size_t n, double q_top, PackedAntiderivative* out) {
  std::vector<double> Z(n);
  double fastest = 0.0;
  for (std::size_t s = 0; s < n; ++s) {
    Z[s] = spans[s].a != 0.0 ? spans[s].zeta / spans[s].a : 0.0;  // accumulated length in this span's units
    fastest = std::fmax(fastest, std::fabs(Z[s]) + spans[s].L);
  }
  const double L = spans[0].L;
  const OddAntiderivative grid = table_grid(q_top, kCellPhase / fastest, kMaxCells);
  const std::size_t cells = grid.Q.size() - 1;
  const ProfileTransform F(L, spans[0].d);
  const double h = grid.h;
  // Per span: the table (its storage reused), and the running Q and the
  // last edge's g of its sum.
  std::vector<double> Qr(n, 0.0), Qi(n, 0.0), gr(n), gi(n);
  {
    const Complex F0 = F.at(0.0);  // the phases are 1 at q = 0
    for (std::size_t s = 0; s < n; ++s) {
      out[s].reset(cells, h, grid.Y);
      gr[s] = F0.real();
      gi[s] = F0.imag();
      double* e = out[s].edges.data();
      e[0] = e[1] = 0.0;
      e[2] = gr[s];
      e[3] = gi[s];
    }
  }
  // Places in the cell, as fractions of h: the inner Lobatto points
  // (1 ∓ 1/√5)/2 and the right edge.
  constexpr double kLobatto = 0.44721359549995794;  // 1/√5
  constexpr std::size_t kPoints = 3;
  const double place[kPoints] = {0.5 - 0.5 * kLobatto, 0.5 + 0.5 * kLobatto, 1.0};
  constexpr std::size_t kAnchorEvery = 256;
  // Cells are taken in blocks so that the transform runs over many points at
  // once; within a block the phase of cell c is the block's times turn^c.
  constexpr std::size_t kBlock = 16, kBlockPoints = kBlock * kPoints;
  static_assert(kAnchorEvery % kBlock == 0, "anchors fall on block starts");
  const double Z0 = Z[0];
  double TZr[kBlock], TZi[kBlock], TLr[kBlock], TLi[kBlock];  // e^{ic·hZ}, e^{ic·hL}
  for (std::size_t c = 0; c < kBlock; ++c) {
    const double cc = static_cast<double>(c);
    TZr[c] = std::cos(cc * h * Z0);
    TZi[c] = std::sin(cc * h * Z0);
    TLr[c] = std::cos(cc * h * L);
    TLi[c] = std::sin(cc * h * L);
  }
  const Complex block_Z(std::cos(kBlock * h * Z0), std::sin(kBlock * h * Z0));
  const Complex block_L(std::cos(kBlock * h * L), std::sin(kBlock * h * L));
  Complex base_Z[kPoints], base_L[kPoints];  // the phases at the block's first cell
  double y[kBlockPoints], cr[kBlockPoints], ci[kBlockPoints], pr[kBlockPoints], pi[kBlockPoints];
  double Fr[kBlockPoints], Fi[kBlockPoints], vr[kBlockPoints], vi[kBlockPoints];
  const double w_edge = 0.5 * h / 6.0, w_inner = 0.5 * h * 5.0 / 6.0;
  for (std::size_t first = 0; first < cells; first += kBlock) {
    const std::size_t count = std::min(kBlock, cells - first);
    const double f0 = static_cast<double>(first);
    for (std::size_t j = 0; j < kPoints; ++j) {
      if (first % kAnchorEvery == 0) {
        const double u = h * (f0 + place[j]);
        base_Z[j] = Complex(std::cos(u * Z0), std::sin(u * Z0));
        base_L[j] = Complex(std::cos(u * L), std::sin(u * L));
      } else {
        base_Z[j] *= block_Z;
        base_L[j] *= block_L;
      }
    }
    // Point j of cell first + c sits at index j·kBlock + c.
    for (std::size_t j = 0; j < kPoints; ++j) {
      const double bzr = base_Z[j].real(), bzi = base_Z[j].imag();
      const double blr = base_L[j].real(), bli = base_L[j].imag();
      for (std::size_t c = 0; c < kBlock; ++c) {
        const std::size_t i = j * kBlock + c;
        y[i] = h * (f0 + static_cast<double>(c) + place[j]) * L;
        pr[i] = bzr * TZr[c] - bzi * TZi[c];
        pi[i] = bzr * TZi[c] + bzi * TZr[c];
        cr[i] = blr * TLr[c] - bli * TLi[c];
        ci[i] = blr * TLi[c] + bli * TLr[c];
      }
    }
    F.at(kBlockPoints, y, cr, ci, Fr, Fi);  // a last block's points past the table are not read
    for (std::size_t s = 0; s < n; ++s) {
      // The span's term at every point of the block (side by side), then the
      // cells' sums in order, the running sum kept in registers.
      for (std::size_t i = 0; i < kBlockPoints; ++i) {
        vr[i] = pr[i] * Fr[i] - pi[i] * Fi[i];
        vi[i] = pr[i] * Fi[i] + pi[i] * Fr[i];
      }
      double qr = Qr[s], qi = Qi[s], er = gr[s], ei = gi[s];
      double* row = out[s].edges.data() + 4 * (first + 1);
      for (std::size_t c = 0; c < count; ++c) {
        const double v0r = vr[c], v1r = vr[kBlock + c], v2r = vr[2 * kBlock + c];
        const double v0i = vi[c], v1i = vi[kBlock + c], v2i = vi[2 * kBlock + c];
        qr = qr + (w_edge * (er + v2r) + w_inner * (v0r + v1r));
        qi = qi + (w_edge * (ei + v2i) + w_inner * (v0i + v1i));
        er = v2r;
        ei = v2i;
        row[4 * c] = qr;
        row[4 * c + 1] = qi;
        row[4 * c + 2] = er;
        row[4 * c + 3] = ei;
      }
      Qr[s] = qr;
      Qi[s] = qi;
      gr[s] = er;
      gi[s] = ei;
      if (s + 1 == n) break;
      for (std::size_t i = 0; i < kBlockPoints; ++i) {  // on to the next span: e^{iqZ}·e^{iqL}
        const double r = pr[i] * cr[i] - pi[i] * ci[i];
        pi[i] = pr[i] * ci[i] + pi[i] * cr[i];
        pr[i] = r;
      }
    }
  }
  for (std::size_t s = 0; s < n; ++s) {
    // Beyond the table only the first span keeps a non-oscillating part,
    // F(q) ≈ i·p(0)/q; the others turn with e^{iqZ} and average out.
    out[s].close(Z[s] == 0.0 ? Complex(0.0, spans[s].d[0]) : Complex(0.0), 0.0);
  }
}

}  // namespace

void packed_self_channel_tables(const std::vector<EgnSpan>& spans, double q_top,
                                std::vector<PackedAntiderivative>& tables) {
  tables.resize(spans.size());
  if (spans.size() > 1 && spans[0].a != 0.0 && chain_of_alike_spans(spans))
    return coherent_tables_sharing_transform(spans.data(), spans.size(), q_top, tables.data());
  for (std::size_t s = 0; s < spans.size(); ++s) coherent_tables_sharing_transform(&spans[s], 1, q_top, &tables[s]);
}

std::vector<OddAntiderivative> coherent_span_tables(const std::vector<EgnSpan>& spans, double q_top) {
  std::vector<OddAntiderivative> tables;
  tables.reserve(spans.size());
  std::vector<PackedAntiderivative> packed;
  packed_self_channel_tables(spans, q_top, packed);
  for (const PackedAntiderivative& p : packed) tables.push_back(p.unpacked());
  return tables;
}

namespace {

// A span's |F(q)|² tabulated as tabulate_odd_antiderivative does, with the
// same 4-point rule per cell, but the phases e^{iqL} of the five nodes of
// each cell turned from the cell before by one product (deliberate: the
// nodes lie on uniform grids; exact sines and cosines every kRotorRun cells
// keep the drift below 1e-14 rad). Where |qL| >= 4, F comes from its
// expansion by parts (ProfileTransform), fed with those phases; below, from
// its power series.
constexpr std::size_t kRotorRun = 64;

struct Rotor {
  double c = 1.0, s = 0.0;
  void set(double phase) {
    c = std::cos(phase);
    s = std::sin(phase);
  }
  void turn(const Rotor& by) {
    const double nc = c * by.c - s * by.s;
    s = c * by.s + s * by.c;
    c = nc;
  }
};

OddAntiderivative tabulate_span_power(const EgnSpan& span, double Y, double h_max, std::size_t max_cells) {
  OddAntiderivative t = table_grid(Y, h_max, max_cells);
  const std::size_t cells = t.Q.size() - 1;
  const double L = span.L, h = t.h;
  const ProfileTransform F(L, span.d);
  t.Q[0] = 0.0;
  {
    const Complex F0 = F.at(0.0);  // the phases are 1 at q = 0
    t.g[0] = Complex(std::norm(F0), 0.0);
  }
  static constexpr double x4[2] = {0.33998104358485626, 0.86113631159405258};
  static constexpr double w4[2] = {0.65214515486254614, 0.34785484513745386};
  // The nodes of cell k at h·(k + offset): four Gauss points and its upper edge.
  const double offset[5] = {0.5 - 0.5 * x4[0], 0.5 + 0.5 * x4[0], 0.5 - 0.5 * x4[1], 0.5 + 0.5 * x4[1], 1.0};
  // The five nodes of a cell in lanes 0–4 (lanes 5–7 repeat the edge and
  // are not used), each lane the same operations as one node on its own.
  const simd::Lanes at{offset[0], offset[1], offset[2], offset[3], offset[4], offset[4], offset[4], offset[4]};
  simd::Lanes eLc, eLs;
  Rotor stepL;
  stepL.set(h * L);
  const double half = 0.5 * h;
  for (std::size_t k = 0; k < cells; ++k) {
    const simd::Lanes q = h * (static_cast<double>(k) + at);
    if (k % kRotorRun == 0) {
      for (std::size_t j = 0; j < simd::kLanes; ++j) {
        eLc[j] = std::cos(q[j] * L);
        eLs[j] = std::sin(q[j] * L);
      }
    } else {
      const simd::Lanes lc = eLc * stepL.c - eLs * stepL.s;
      eLs = eLc * stepL.s + eLs * stepL.c;
      eLc = lc;
    }
    double y[simd::kLanes], c[simd::kLanes], sn[simd::kLanes], re[simd::kLanes], im[simd::kLanes];
    simd::store_lanes(y, q * L);
    simd::store_lanes(c, eLc);
    simd::store_lanes(sn, eLs);
    F.at(simd::kLanes, y, c, sn, re, im);
    const simd::Lanes Fr = simd::load_lanes(re), Fi = simd::load_lanes(im);
    const simd::Lanes vr = Fr * Fr + Fi * Fi, vi{};
    Complex v[5];
    for (int j = 0; j < 5; ++j) v[j] = Complex(vr[j], vi[j]);
    t.Q[k + 1] = t.Q[k] + (w4[0] * half) * (v[0] + v[1]) + (w4[1] * half) * (v[2] + v[3]);
    t.g[k + 1] = v[4];
  }
  return t;
}

}  // namespace

void packed_coherent_span_tables(const std::vector<EgnSpan>& spans, double q_top,
                                 std::vector<PackedAntiderivative>& tables) {
  tables.resize(spans.size());
  for (std::size_t s = 0; s < spans.size(); ++s) coherent_tables_sharing_transform(&spans[s], 1, q_top, &tables[s]);
}

std::vector<PackedAntiderivative> packed_coherent_span_tables(const std::vector<EgnSpan>& spans, double q_top) {
  std::vector<PackedAntiderivative> tables;
  packed_coherent_span_tables(spans, q_top, tables);
  return tables;
}

OddAntiderivative power_span_table(const EgnSpan& s, double q_top) {
  OddAntiderivative t = tabulate_span_power(s, q_top, kCellPhase / s.L, kPowerCells);
  // |F|² ≈ (p(0)² + p(L)² − 2·p(0)·p(L)·cos(qL))/q²: the average part.
  const double end = profile_end(s);
  t.tail_inverse = s.d[0] * s.d[0] + end * end;
  t.R = second_antiderivative_edges(t);
  return t;
}

namespace {

// The region of the diagonal terms for one ν2: f over [f_lo, f_hi], and for
// each f the ν1 interval [nu_lo − f, nu_hi − f].
struct DiagonalRegion {
  double f_lo, f_hi, nu_lo, nu_hi;
};

DiagonalRegion diagonal_region(double nu2, double delta, double B_i, double B_k) {
  DiagonalRegion r;
  r.f_lo = std::fmax(-0.5 * B_i, -0.5 * B_i - nu2);
  r.f_hi = std::fmin(0.5 * B_i, 0.5 * B_i - nu2);
  r.nu_lo = std::fmax(delta - 0.5 * B_k, delta - 0.5 * B_k - nu2);
  r.nu_hi = std::fmin(delta + 0.5 * B_k, delta + 0.5 * B_k - nu2);
  return r;
}

// ∫ over ν2 ∈ [−B_m, B_m] (both signs, graded towards 0) and, for each ν2,
// over f; `body(nu2, f, w)` is called at every node.
// The ν2 nodes alone: `body(x, sign, wx)` with ν2 = sign·x.
template <class Body>
void nu2_nodes(double rate, double delta, double B_i, double B_k, Body&& body) {
  const double Bm = std::fmin(B_i, B_k);
  const double reach = std::fabs(delta) + 0.5 * B_k;  // typical |ν1|
  const double scale = rate > 0.0 ? 1.0 / (reach * rate) : Bm;
  const std::vector<double> e =
      graded_edges(Bm, kDiagonalFinest * scale, 4.0 * scale, kDiagonalWidth * scale, kMaxPanels, kResolvedScales * scale);
  for (int sign = -1; sign <= 1; sign += 2)
    for (std::size_t p = 0; p + 1 < e.size(); ++p)
      gauss_panels(e[p], e[p + 1], 1, [&](double x, double wx) { body(x, sign, wx); });
}

// Over ν2 > 0 only (the caller doubles).
template <class Body>
void diagonal_nodes(double rate, double delta, double B_i, double B_k, Body&& body) {
  nu2_nodes(rate, delta, B_i, B_k, [&](double x, int sign, double wx) {
        if (sign < 0) return;
        const double nu2 = x;
        const DiagonalRegion r = diagonal_region(nu2, delta, B_i, B_k);
        if (!(r.f_hi > r.f_lo)) return;
        // The integrand turns by `phase` over the f range: as long as that is
        // small, a 2- or 4-point rule integrates it to below 1e-8.
        const double phase = (r.f_hi - r.f_lo) * x * rate;
        const double mid = 0.5 * (r.f_hi + r.f_lo), half = 0.5 * (r.f_hi - r.f_lo);
        if (phase <= kTwoPointPhase) {
          for (int j = -1; j <= 1; j += 2) body(nu2, r, mid + j * half * kGauss2, wx * half);
        } else if (phase <= kFourPointPhase) {
          for (int m = 0; m < 2; ++m)
            for (int j = -1; j <= 1; j += 2) body(nu2, r, mid + j * half * kGauss4x[m], wx * half * kGauss4w[m]);
        } else {
          const std::size_t fp = panels_for(r.f_hi - r.f_lo, x * rate, 4.0, kFPanels);
          over(r.f_lo, r.f_hi, fp, [&](double f, double wf) { body(nu2, r, f, wx * wf); });
        }
  });
}

// The cumulative integrals of the Hermite cubics of a real table, edge by edge.
std::vector<double> second_antiderivative_edges(const OddAntiderivative& t) {
  std::vector<double> R(t.Q.size(), 0.0);
  for (std::size_t k = 0; k + 1 < R.size(); ++k)
    R[k + 1] = R[k] + 0.5 * t.h * (t.Q[k].real() + t.Q[k + 1].real()) +
               (t.h * t.h / 12.0) * (t.g[k].real() - t.g[k + 1].real());
  return R;
}

}  // namespace

void PackedAntiderivative::reset(std::size_t cells, double cell_width, double top) {
  LINK_EXPECT(cells >= 1, "PackedAntiderivative: a table of no cell");
  edges.resize(4 * (cells + 1));
  h = cell_width;
  inverse_h = 1.0 / cell_width;
  Y = top;
  last_cell = cells - 1;
}

void PackedAntiderivative::close(Complex log_part, double inverse_part) {
  const std::size_t last = edges.size() - 4;
  end = Complex(edges[last], edges[last + 1]);
  g0 = Complex(edges[2], edges[3]);
  tail_log = log_part;
  tail_inverse = inverse_part;
  flat_tail = tail_log == Complex(0.0) && tail_inverse == 0.0;
}

PackedAntiderivative::PackedAntiderivative(const OddAntiderivative& t) {
  LINK_EXPECT(t.Q.size() >= 2 && t.g.size() == t.Q.size(), "PackedAntiderivative: fewer than two edges");
  reset(t.Q.size() - 1, t.h, t.Y);
  for (std::size_t k = 0; k < t.Q.size(); ++k) {
    edges[4 * k] = t.Q[k].real();
    edges[4 * k + 1] = t.Q[k].imag();
    edges[4 * k + 2] = t.g[k].real();
    edges[4 * k + 3] = t.g[k].imag();
  }
  close(t.tail_log, t.tail_inverse);
}

OddAntiderivative PackedAntiderivative::unpacked() const {
  OddAntiderivative t;
  t.h = h;
  t.Y = Y;
  t.tail_log = tail_log;
  t.tail_inverse = tail_inverse;
  const std::size_t count = edges.size() / 4;
  t.Q.resize(count);
  t.g.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    t.Q[k] = Complex(edges[4 * k], edges[4 * k + 1]);
    t.g[k] = Complex(edges[4 * k + 2], edges[4 * k + 3]);
  }
  return t;
}

void diagonal_integral(const EgnSpan* spans, const OddAntiderivative* tables, std::size_t count, double delta,
                       double B_i, double B_k, double* out) {
  std::vector<PackedAntiderivative> packed;
  packed.reserve(count);
  for (std::size_t s = 0; s < count; ++s) packed.emplace_back(tables[s]);
  diagonal_integral(spans, packed.data(), count, delta, B_i, B_k, out);
}

void PackedAntiderivative::read8(const double* y, double* re, double* im) const {
  diagonal_lane_kernels().read8(view(), y, re, im);
}

TableView PackedAntiderivative::view() const {
  // The lane loop finds its cells by a conversion to 32-bit integers.
  LINK_EXPECT(last_cell < (std::size_t{1} << 31), "PackedAntiderivative: a table within 2^31 cells");
  return TableView{edges.data(),
                   h,
                   inverse_h,
                   Y,
                   tail_inverse,
                   tail_log.real(),
                   tail_log.imag(),
                   end.real(),
                   end.imag(),
                   g0.real(),
                   g0.imag(),
                   static_cast<std::int64_t>(last_cell),
                   flat_tail};
}

namespace {

// Eight (ν2, f) nodes of diagonal_nodes, one per lane, in their order.
struct NodeLanes {
  NodeBlock block;
  std::size_t n = 0;
  // Adds a node (ν1 from lo to hi, weight w); true when the lanes are full.
  bool add(double nu2, double hi, double lo, double w) {
    block.nu2[n] = nu2;
    block.hi[n] = hi;
    block.lo[n] = lo;
    block.w[n] = w;
    return ++n == simd::kLanes;
  }
  // Lanes left over repeat the first node with weight 0.
  void pad() {
    for (std::size_t j = n; j < simd::kLanes; ++j) {
      block.nu2[j] = block.nu2[0];
      block.hi[j] = block.hi[0];
      block.lo[j] = block.lo[0];
      block.w[j] = 0.0;
    }
  }
};

// A build for a processor with AVX2 or AVX-512 runs the lane loop inline;
// a portable one the widest form compiled for what the processor has.
#if defined(LINK_SIMD_AVX512) || defined(LINK_SIMD_AVX2)
constexpr bool kInlineLanes = true;
#else
constexpr bool kInlineLanes = false;
#endif

// The spans and tables as the lane loop reads them.
void lane_views(const EgnSpan* spans, const PackedAntiderivative* tables, std::size_t count,
                std::vector<SpanView>& span_views, std::vector<TableView>& table_views) {
  span_views.resize(count);
  table_views.resize(count);
  for (std::size_t s = 0; s < count; ++s) {
    span_views[s] = SpanView{spans[s].a, spans[s].amplitude};
    table_views[s] = tables[s].view();
  }
}

// The sum of each span's eight lanes (lanes[8s .. 8s+7]), in lane order.
double lane_total(const std::vector<double>& lanes, std::size_t s) {
  double total = 0.0;
  for (std::size_t j = 0; j < simd::kLanes; ++j) total += lanes[s * simd::kLanes + j];
  return total;
}

}  // namespace

void diagonal_integral(const EgnSpan* spans, const PackedAntiderivative* tables, std::size_t count, double delta,
                       double B_i, double B_k, double* out) {
  const std::size_t S = count;
  for (std::size_t s = 0; s < S; ++s) out[s] = 0.0;
  double rate = 0.0;
  for (std::size_t s = 0; s < S; ++s)
    rate = std::fmax(rate, std::fabs(spans[s].zeta) + std::fabs(spans[s].a) * spans[s].L);
  // The integrand is even in ν2: with f' = f + ν2 the region of −x is that
  // of x, and V(−x, f' + x) = conj(V(x, f')), so |Σ|² is the same. Only
  // ν2 = x > 0 is taken, doubled. Eight nodes are taken together, one per
  // lane: each span's table is read for all of them at once. Each span's
  // sum is kept per lane and the lanes join at the end.
  std::vector<SpanView> span_views;
  std::vector<TableView> table_views;
  lane_views(spans, tables, S, span_views, table_views);
  const DiagonalLaneKernels& kernels = diagonal_lane_kernels();
  std::vector<double> sums(S * simd::kLanes, 0.0);
  NodeLanes nodes;
  auto flush = [&] {
    if (nodes.n == 0) return;
    nodes.pad();
    if (kInlineLanes)
      diagonal_block_kernel(span_views.data(), table_views.data(), S, nodes.block, sums.data());
    else
      kernels.diagonal_block(span_views.data(), table_views.data(), S, nodes.block, sums.data());
    nodes.n = 0;
  };
  diagonal_nodes(rate, delta, B_i, B_k, [&](double nu2, const DiagonalRegion& r, double f, double w) {
    if (nodes.add(nu2, r.nu_hi - f, r.nu_lo - f, w)) flush();
  });
  flush();
  for (std::size_t s = 0; s < S; ++s) out[s] = 2.0 * lane_total(sums, s);
}

namespace {

// R(y) = ∫_0^y Q of a real table for y >= 0: the integral of the Hermite
// cubic that Q's reads follow, and beyond Y of its tail
// Q(y) = Q∞ − tail_inverse/y (Q∞ = Q(Y) + tail_inverse/Y). What every read
// needs is worked out once per table.
struct SecondAntiderivativeReader {
  const Complex *Q, *g;
  const double* R;
  double h, inverse_h, Y, Q_inf, tail_inverse, R_end;
  std::size_t last_cell;

  SecondAntiderivativeReader(const OddAntiderivative& t, const std::vector<double>& edges)
      : Q(t.Q.data()), g(t.g.data()), R(edges.data()), h(t.h), inverse_h(1.0 / t.h), Y(t.Y),
        Q_inf(t.Q.back().real() + t.tail_inverse / t.Y), tail_inverse(t.tail_inverse), R_end(edges.back()),
        last_cell(t.Q.size() - 2) {}

  // R(y) for 0 <= y < Y, less Q∞·y when `reduced`.
  double inside(double y, bool reduced) const {
    const double s = y * inverse_h;
    const std::size_t k = cell_of(s, last_cell);
    const double u = s - static_cast<double>(k), u2 = u * u, u3 = u2 * u, u4 = u2 * u2;
    const double H00 = 0.5 * u4 - u3 + u, H10 = (0.25 * u4 - u3 * (2.0 / 3.0) + 0.5 * u2) * h;
    const double H01 = -0.5 * u4 + u3, H11 = (0.25 * u4 - u3 / 3.0) * h;
    const double value =
        R[k] + h * (H00 * Q[k].real() + H10 * g[k].real() + H01 * Q[k + 1].real() + H11 * g[k + 1].real());
    return reduced ? value - Q_inf * y : value;
  }
  // R(y) − Q∞·y, inside the table or beyond: it grows only like a logarithm.
  double reduced(double y) const {
    if (y < Y) return inside(y, true);
    return R_end - Q_inf * Y - tail_inverse * std::log(y / Y);
  }
};

}  // namespace

double cross_gaussian_integral(const EgnSpan& span, const OddAntiderivative& table, double delta, double B_i,
                               double B_k) {
  // The f integral in closed form: ∫df Q(k·(c − f)) = [R(k·(c − f_lo)) − R(k·(c − f_hi))]/k.
  std::vector<double> own;
  if (table.R.size() != table.Q.size()) own = second_antiderivative_edges(table);
  const SecondAntiderivativeReader read(table, own.empty() ? table.R : own);
  const double rate = std::fabs(span.a) * span.L;
  const double Bm = std::fmin(B_i, B_k);
  const double reach = std::fabs(delta) + 0.5 * B_k;  // typical |ν1|
  const double scale = rate > 0.0 ? 1.0 / (reach * rate) : Bm;
  const double fade = rate > 0.0 ? 1.0 / (0.5 * (B_i + B_k) * rate) : Bm;
  const std::vector<double> e = graded_edges(Bm, kCrossFinest * scale, 4.0 * scale, kCrossWidth * scale,
                                             kCrossMaxUniform, std::fmax(kResolvedScales * scale, kCrossFadeScales * fade));
  // With x = |ν2| < min(B_i, B_k) the region gives, for either sign of ν2,
  // f over a range of B_i − x and ν1 − Δ over one of B_k − x, and the four
  // ends of ν1 − f (the d below) are the same: the integrand is even in ν2,
  // taken once and doubled.
  const double d2 = delta + 0.5 * (B_k - B_i), d3 = delta + 0.5 * (B_i - B_k);
  const double outer = delta + 0.5 * (B_i + B_k), inner = delta - 0.5 * (B_i + B_k);
  const double g0 = table.g[0].real();
  double total = 0.0;
  for (std::size_t p = 0; p + 1 < e.size(); ++p)
    gauss_panels(e[p], e[p + 1], 1, [&](double x, double wx) {
      const double k = span.a * x;
      if (k == 0.0) {
        total += wx * (B_i - x) * (B_k - x) * g0;
        return;
      }
      // R(k·d1) − R(k·d2) − R(k·d3) + R(k·d4): the terms linear in |k·d|
      // cancel where all d share a sign; far out in the table they are
      // removed before the sum (reduced reads) so that no large values cancel.
      const double d[4] = {outer - x, d2, d3, inner + x};
      const double K = std::fabs(k);
      const double y[4] = {K * std::fabs(d[0]), K * std::fabs(d[1]), K * std::fabs(d[2]), K * std::fabs(d[3])};
      const bool same_sign = (d[0] >= 0.0) == (d[1] >= 0.0) && (d[0] >= 0.0) == (d[2] >= 0.0) &&
                             (d[0] >= 0.0) == (d[3] >= 0.0);
      double sum;
      if (y[0] < read.Y && y[1] < read.Y && y[2] < read.Y && y[3] < read.Y) {
        sum = read.inside(y[0], false) - read.inside(y[1], false) - read.inside(y[2], false) +
              read.inside(y[3], false);
      } else if (same_sign && y[0] >= read.Y && y[1] >= read.Y && y[2] >= read.Y && y[3] >= read.Y) {
        // All four reads in the tail: the constant and linear parts cancel
        // and the four logarithms collapse into one.
        sum = -read.tail_inverse * std::log((d[0] * d[3]) / (d[1] * d[2]));
      } else {
        sum = read.reduced(y[0]) - read.reduced(y[1]) - read.reduced(y[2]) + read.reduced(y[3]);
        if (!same_sign)
          sum += read.Q_inf * K * (std::fabs(d[0]) - std::fabs(d[1]) - std::fabs(d[2]) + std::fabs(d[3]));
      }
      total += wx * sum / (k * k);
    });
  return 2.0 * total;
}

namespace {

// ν2 panels of the self-channel correction terms: below a hundredth of the
// scale the integrand is flat (a finer start moves the terms by < 1e-8), and
// panels of four scales in the uniform part, as in the cross-channel
// diagonal term, give them to < 1e-8 too (one, two and three scales agree).
constexpr double kCorrectionFinest = 1e-2;
constexpr double kCorrectionWidth = 4.0;

}  // namespace

void self_channel_correction_integrals(const std::vector<EgnSpan>& spans,
                                       const std::vector<OddAntiderivative>& tables, double B, double* diagonal,
                                       double* sixth) {
  std::vector<PackedAntiderivative> packed;
  packed.reserve(tables.size());
  for (const OddAntiderivative& t : tables) packed.emplace_back(t);
  self_channel_correction_integrals(spans, packed, B, diagonal, sixth);
}

void self_channel_correction_integrals(const std::vector<EgnSpan>& spans,
                                       const std::vector<PackedAntiderivative>& packed, double B, double* diagonal,
                                       double* sixth) {
  const std::size_t S = spans.size();
  LINK_EXPECT(packed.size() == S, "self_channel_correction_integrals: a table per span");
  for (std::size_t s = 0; s < S; ++s) diagonal[s] = sixth[s] = 0.0;
  const double rate = phase_rate(spans);
  const double h = 0.5 * B;
  const double scale = rate > 0.0 ? 1.0 / (h * rate) : B;
  // The ν2 nodes of one f go through the tables eight at a time, one per
  // lane (as in diagonal_integral). Each lane keeps its own sums: the
  // diagonal term's over all nodes, the ν2 integral of V over the nodes of
  // the current f; the lanes join at the end of each f (the sixth-order
  // term squares that integral) and of the call.
  std::vector<SpanView> span_views;
  std::vector<TableView> table_views;
  lane_views(spans.data(), packed.data(), S, span_views, table_views);
  const DiagonalLaneKernels& kernels = diagonal_lane_kernels();
  std::vector<double> diagonal_lanes(S * simd::kLanes, 0.0), W_re(S * simd::kLanes), W_im(S * simd::kLanes);
  NodeLanes nodes;
  double wf = 0.0;
  auto flush = [&] {
    if (nodes.n == 0) return;
    nodes.pad();
    if (kInlineLanes)
      correction_block_kernel(span_views.data(), table_views.data(), S, nodes.block, wf, diagonal_lanes.data(),
                              W_re.data(), W_im.data());
    else
      kernels.correction_block(span_views.data(), table_views.data(), S, nodes.block, wf, diagonal_lanes.data(),
                               W_re.data(), W_im.data());
    nodes.n = 0;
  };
  auto add = [&](double nu2, double f, double wx) {
    const DiagonalRegion r = diagonal_region(nu2, 0.0, B, B);
    if (nodes.add(nu2, r.nu_hi - f, r.nu_lo - f, wx)) flush();
  };
  // f outer, ν2 inner on both sides of 0 (f + ν2 in the channel), graded towards 0.
  // (f, ν1, ν2) → (−f, −ν1, −ν2) maps the region onto itself with θ = ν1·ν2
  // unchanged, so V(−f, −ν2) = V(f, ν2) (the same reads, swapped) and both
  // terms' f integrands are even: the nodes of f < 0 count twice.
  symmetric_half(-h, h, 4, [&](double f, double w_f) {
    wf = w_f;
    std::fill(W_re.begin(), W_re.end(), 0.0);
    std::fill(W_im.begin(), W_im.end(), 0.0);
    for (int sign = -1; sign <= 1; sign += 2) {
      const double top = sign > 0 ? h - f : h + f;
      const std::vector<double> e =
          graded_edges(top, kCorrectionFinest * scale, 4.0 * scale, kCorrectionWidth * scale, kMaxPanels,
                       kResolvedScales * scale);
      for (std::size_t p = 0; p + 1 < e.size(); ++p) {
        // Below four scales (the geometric panels before the uniform ones)
        // the integrand is smooth over each panel: 4 points (8 change the
        // terms by < 1e-8; in the panels beyond the uniform ones, 4 points
        // would move them by 1e-4).
        if (e[p + 1] > 4.0 * scale) {
          gauss_panels(e[p], e[p + 1], 1, [&](double x, double wx) { add(sign * x, f, wx); });
          continue;
        }
        const double mid = 0.5 * (e[p] + e[p + 1]), half = 0.5 * (e[p + 1] - e[p]);
        for (int m = 0; m < 2; ++m)
          for (int j = -1; j <= 1; j += 2) add(sign * (mid + j * half * kGauss4x[m]), f, half * kGauss4w[m]);
      }
    }
    flush();  // the last nodes of this f, padded with weight 0
    for (std::size_t s = 0; s < S; ++s) {
      const double re = lane_total(W_re, s), im = lane_total(W_im, s);
      sixth[s] += wf * (re * re + im * im);
    }
  });
  for (std::size_t s = 0; s < S; ++s) diagonal[s] = lane_total(diagonal_lanes, s);
}

void antidiagonal_integral(const std::vector<EgnSpan>& spans, const std::vector<OddAntiderivative>& tables, double B,
                           double* out) {
  const std::size_t S = spans.size();
  for (std::size_t s = 0; s < S; ++s) out[s] = 0.0;
  const double rate = phase_rate(spans);
  const double h = 0.5 * B;
  std::vector<Complex> V(S);
  // Over a chain of alike spans the span terms are e^{iθζ_0}·F(aθ)·w^s with
  // w = e^{iθaL}: one transform and one phase per node give them all, exactly
  // (the common e^{iθζ_0} leaves every |Σ|² as it is and is left out).
  const bool alike = chain_of_alike_spans(spans);
  LINK_EXPECT(alike || tables.size() == S, "antidiagonal_integral: a table per span");
  const ProfileTransform F = alike ? ProfileTransform(spans[0].L, spans[0].d) : ProfileTransform();
  const double aL = alike ? spans[0].a * spans[0].L : 0.0;
  // The ν1 nodes of one (σ, f) of an alike chain are gathered and taken
  // together: the transform over all of them, then span by span the sum of
  // their terms and one turn of each node's phase, over the nodes side by
  // side (four partial sums, the nodes padded to a multiple of four with
  // zero weight).
  constexpr std::size_t kMaxNodes = 4 * kAntidiagonalPanels * kGaussPoints / 2, kLanes = 4;
  double th[kMaxNodes], wt[kMaxNodes], y[kMaxNodes], c[kMaxNodes], sn[kMaxNodes];
  double zr[kMaxNodes], zi[kMaxNodes], Fr[kMaxNodes], Fi[kMaxNodes];
  std::size_t gathered = 0;
  // The nodes of symmetric_half(lo, hi, np) in its order, j = p·8 + k: the
  // ν1 of one place k step by the panel width from panel to panel, and
  // y = aL·ν1·(σ − ν1) is quadratic in that step, so e^{iy} turns by a factor
  // that itself turns by e^{−2i·aL·width²}: two sines and cosines per place
  // and one more in all, rather than one per node.
  auto gather_alike = [&](double sigma, double lo, double hi, std::size_t np) {
    if (!(hi > lo)) return;
    const double* x = gauss_nodes();
    const double* w = gauss_weights();
    const double width = (hi - lo) / static_cast<double>(np), half = 0.5 * width;
    const std::size_t n = np * kGaussPoints / 2;
    const double turn_of_turn = -2.0 * aL * width * width;
    const Complex D(std::cos(turn_of_turn), std::sin(turn_of_turn));
    Complex z[kGaussPoints], d[kGaussPoints];
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t p = j / kGaussPoints, k = j % kGaussPoints;
      const double nu1 = lo + (static_cast<double>(p) + 0.5) * width + half * x[k];
      th[j] = nu1 * (sigma - nu1);
      wt[j] = 2.0 * half * w[k];
      y[j] = aL * th[j];
      if (p == 0) {
        z[k] = Complex(std::cos(y[j]), std::sin(y[j]));
        const double step = aL * width * (sigma - 2.0 * nu1 - width);  // y(p = 1) − y(p = 0)
        d[k] = Complex(std::cos(step), std::sin(step));
      } else {
        z[k] *= d[k];
        d[k] *= D;
      }
      c[j] = z[k].real();
      sn[j] = z[k].imag();
    }
    gathered = n;
  };
  auto add_gathered = [&]() {
    const std::size_t n = gathered;
    F.at(n, y, c, sn, Fr, Fi);
    const std::size_t padded = (n + kLanes - 1) / kLanes * kLanes;
    for (std::size_t j = 0; j < padded; ++j) {
      if (j < n) {
        zr[j] = wt[j] * Fr[j];
        zi[j] = wt[j] * Fi[j];
      } else {
        zr[j] = zi[j] = sn[j] = 0.0;
        c[j] = 1.0;
      }
    }
    for (std::size_t s = 0; s < S; ++s) {
      double ar[kLanes] = {}, ai[kLanes] = {};
      for (std::size_t j = 0; j < padded; j += kLanes)
        for (std::size_t l = 0; l < kLanes; ++l) {
          const std::size_t i = j + l;
          ar[l] += zr[i];
          ai[l] += zi[i];
          const double next_r = zr[i] * c[i] - zi[i] * sn[i];
          zi[i] = zr[i] * sn[i] + zi[i] * c[i];
          zr[i] = next_r;
        }
      V[s] += Complex((ar[0] + ar[1]) + (ar[2] + ar[3]), (ai[0] + ai[1]) + (ai[2] + ai[3]));
    }
    gathered = 0;
  };
  // V[s] collects ∫dν1 of span s's term without its amplitude.
  auto add_span_terms = [&](double theta, double w1) {
    for (std::size_t s = 0; s < S; ++s) {
      Complex g = tables[s].value(spans[s].a * theta);
      if (std::isnan(g.real())) g = span_term(spans[s], theta);
      V[s] += w1 * g;
    }
  };
  // σ = f3 − f over [−B, B]; for each σ, f with f and f+σ in the channel;
  // ν1 with f1 = f+ν1 and f2 = f+σ−ν1 in the channel. Three mirrors map the
  // region onto itself with θ = ν1·(σ − ν1) unchanged, and each range is
  // symmetric about the mirror's centre, so half of each range's nodes count
  // twice: (σ, f, ν1) → (−σ, −f, −ν1) makes the σ integrand even;
  // f → −f − σ (the four frequencies mirrored and f1, f2 swapped) makes the
  // f integrand even about −σ/2; ν1 → σ − ν1 leaves θ itself as it is.
  const std::size_t sigma_panels = panels_for(2.0 * B, B * rate, 4.0, kAntidiagonalPanels);
  symmetric_half(-B, B, sigma_panels, [&](double sigma, double ws) {
    const double f_lo = std::fmax(-h, -h - sigma), f_hi = std::fmin(h, h - sigma);
    symmetric_half(f_lo, f_hi, 2, [&](double f, double wf) {
      const double lo = std::fmax(-h - f, f + sigma - h), hi = std::fmin(h - f, f + sigma + h);
      std::fill(V.begin(), V.end(), Complex(0.0));
      const std::size_t np = panels_for(hi - lo, 2.0 * B * rate, 4.0, 4 * kAntidiagonalPanels);
      if (alike) {
        gather_alike(sigma, lo, hi, np);
        if (gathered > 0) add_gathered();
      } else {
        symmetric_half(lo, hi, np, [&](double nu1, double w1) { add_span_terms(nu1 * (sigma - nu1), w1); });
      }
      Complex sum = 0.0;
      for (std::size_t s = 0; s < S; ++s) {
        sum += spans[s].amplitude * V[s];
        out[s] += ws * wf * std::norm(sum);
      }
    });
  });
}

}  // namespace nli
