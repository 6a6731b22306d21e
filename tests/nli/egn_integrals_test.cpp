// The 'egn' frequency integrals against direct numerical quadrature of the
// same integrals in the original frequency variables (nested Gauss-Legendre
// panels, split where the region's bounds have kinks, with the span profile's
// transform itself integrated numerically in z). Moderate phases (a few tens
// of radians) keep the direct quadrature converged; units are arbitrary but
// consistent (B ~ 1, L ~ 1).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "nli/diagonal_lanes.h"
#include "nli/egn_integrals.h"
#include "nli/egn_tables.h"

namespace {

using nli::Complex;
using nli::EgnSpan;

// ∫_a^b f by n Gauss panels.
template <class T>
T quad(double a, double b, int n, const std::function<T(double)>& f) {
  T sum{};
  if (!(b > a)) return sum;
  nli::gauss_panels(a, b, static_cast<std::size_t>(n), [&](double x, double w) { sum += w * f(x); });
  return sum;
}

// The profile's transform by quadrature in z, independent of the closed form.
Complex transform_by_quadrature(const EgnSpan& s, double q) {
  return quad<Complex>(0.0, s.L, 12, [&](double z) {
    double p = 0.0, u = z / s.L, t = 1.0;
    for (int m = 0; m < 10; ++m, t *= u) p += s.d[m] * t;
    return p * Complex(std::cos(q * z), std::sin(q * z));
  });
}

// H of spans 0..last by quadrature.
Complex link_by_quadrature(const std::vector<EgnSpan>& spans, std::size_t last, double theta) {
  Complex h = 0.0;
  for (std::size_t s = 0; s <= last; ++s)
    h += spans[s].amplitude * Complex(std::cos(theta * spans[s].zeta), std::sin(theta * spans[s].zeta)) *
         transform_by_quadrature(spans[s], spans[s].a * theta);
  return h;
}

EgnSpan span_with(double L, double a, double zeta, double amplitude, std::vector<double> d) {
  EgnSpan s;
  s.L = L;
  s.a = a;
  s.zeta = zeta;
  s.amplitude = amplitude;
  for (int m = 0; m < 10; ++m) s.d[m] = d[m];
  return s;
}

// A lossy profile, e^{−1.5u} to degree 9, and a counter-pumped one that
// falls and rises again.
std::vector<double> lossy() {
  std::vector<double> d(10);
  double t = 1.0;
  for (int m = 0; m < 10; ++m, t *= -1.5 / (m + 1)) d[m] = t;
  return d;
}
std::vector<double> pumped() { return {1.0, -2.2, 1.9, -0.4, 0.0, 0.0, 0.0, 0.0, 0.3, 0.0}; }

// Two spans of the same fibre, the second with the pumped profile.
std::vector<EgnSpan> two_spans(double a) {
  return {span_with(1.0, a, 0.0, 1.0, lossy()), span_with(1.0, a, a * 1.0, 0.8, pumped())};
}

// Three spans of one fibre and profile, each starting where the one before
// ends, with unequal launch powers.
std::vector<EgnSpan> alike_spans(double a) {
  return {span_with(1.0, a, 0.0, 1.0, pumped()), span_with(1.0, a, a, 0.6, pumped()),
          span_with(1.0, a, 2.0 * a, 1.3, pumped())};
}

TEST(EgnTransform, AgreesWithQuadratureOnBothSidesOfTheSeriesSwitch) {
  // Both profiles; the lossy one has all ten coefficients, so every term of
  // the integration by parts is exercised.
  for (const std::vector<double>& d : {pumped(), lossy()}) {
    const EgnSpan s = span_with(2.0, 0.0, 0.0, 1.0, d);
    const nli::ProfileTransform F(s.L, s.d);
    const std::vector<double> ys = {0.0, 1e-9, 0.3, 0.7, 1.5, 3.999, 4.001, 11.0, 63.0, -5.0, -40.0};
    for (double y : ys) {
      const double q = y / s.L;
      const Complex ref = transform_by_quadrature(s, q);
      EXPECT_LT(std::abs(nli::span_profile_transform(s.L, s.d, q) - ref), 1e-12 * s.L) << "qL = " << y;
      EXPECT_LT(std::abs(F.at(y) - ref), 1e-12 * s.L) << "qL = " << y;
      EXPECT_LT(std::abs(F.at(y, std::cos(y), std::sin(y)) - ref), 1e-12 * s.L) << "qL = " << y;
    }
    // Many points at once: all of them (some in the series' range, taken
    // point by point) and those beyond it (the loops over all points).
    for (const std::vector<double>& batch : {ys, std::vector<double>(ys.begin() + 6, ys.end())}) {
      const std::size_t n = batch.size();
      std::vector<double> c(n), sn(n), re(n), im(n);
      for (std::size_t j = 0; j < n; ++j) c[j] = std::cos(batch[j]), sn[j] = std::sin(batch[j]);
      F.at(n, batch.data(), c.data(), sn.data(), re.data(), im.data());
      for (std::size_t j = 0; j < n; ++j)
        EXPECT_LT(std::abs(Complex(re[j], im[j]) - transform_by_quadrature(s, batch[j] / s.L)), 1e-12 * s.L)
            << n << " points, qL = " << batch[j];
    }
  }
}

TEST(EgnRegion, ProductDensityHoldsTheRegionsVolume) {
  // ∫μ = 2/3: the volume of {f, f1, f2, f1+f2−f in [−1/2, 1/2]}, worked out by
  // hand as the pyramid max(0, 1 − |ν1| − |ν2|) over its diamond.
  double v = 0.0;
  // Graded towards the logarithmic peak at 0 and the (1−4t)^{3/2} end at 1/4.
  for (double t0 = 1e-14; t0 < 0.125; t0 *= 2.0)
    v += quad<double>(t0, std::fmin(2.0 * t0, 0.125), 1, [](double t) { return 2.0 * nli::product_density(t); });
  for (double d = 0.125; d > 1e-14; d *= 0.5)
    v += quad<double>(0.25 - d, 0.25 - 0.5 * d, 1, [](double t) { return 2.0 * nli::product_density(t); });
  EXPECT_NEAR(v, 2.0 / 3.0, 1e-11);  // less the 1.3e-12 below t = 1e-14
}

// ∫df ∫df1 ∫df2 |H(ν1ν2)|² over the channel's true region, directly.
double self_gaussian_by_quadrature(const std::vector<EgnSpan>& spans, std::size_t last, double B) {
  const double h = 0.5 * B;
  const int n = 8;
  return quad<double>(-h, h, n, [&](double f) {
    auto inner = [&](double f1) {
      // f2 with f1 + f2 − f in the channel.
      const double lo = std::fmax(-h, f - f1 - h), hi = std::fmin(h, f - f1 + h);
      return quad<double>(lo, hi, n, [&](double f2) {
        return std::norm(link_by_quadrature(spans, last, (f1 - f) * (f2 - f)));
      });
    };
    return quad<double>(-h, f, n, inner) + quad<double>(f, h, n, inner);
  });
}

TEST(EgnSelfChannel, GaussianPartMatchesTheTripleIntegralOverTheTrueRegion) {
  const double B = 1.0;
  const std::vector<EgnSpan> spans = two_spans(12.0);
  std::vector<double> got(2);
  nli::sci_gaussian_integral(spans, B, got.data());
  for (std::size_t s = 0; s < 2; ++s) {
    // The module's integral is over t = ν1ν2/B², i.e. divided by B³.
    const double ref = self_gaussian_by_quadrature(spans, s, B) / (B * B * B);
    EXPECT_NEAR(got[s] / ref, 1.0, 1e-6) << "spans 0.." << s;
  }
}

TEST(EgnSelfChannel, GaussianPartOfAlikeSpansMatchesTheTripleIntegral) {
  // The integral runs over moments of the span phase rather than span by span.
  const double B = 1.0;
  const std::vector<EgnSpan> spans = alike_spans(7.0);
  std::vector<double> got(3);
  nli::sci_gaussian_integral(spans, B, got.data());
  for (std::size_t s = 0; s < 3; ++s)
    EXPECT_NEAR(got[s] / (self_gaussian_by_quadrature(spans, s, B) / (B * B * B)), 1.0, 1e-6) << "spans 0.." << s;
}

// Diagonal terms by quadrature: ∫dν2 ∫df |∫dν1 H|² and ∫df |∫dν2 ∫dν1 H|².
struct DiagonalReference {
  double diagonal, sixth;
};
DiagonalReference diagonal_by_quadrature(const std::vector<EgnSpan>& spans, std::size_t last, double delta, double Bi,
                                         double Bk) {
  const double Bm = std::fmin(Bi, Bk);
  const int n = 4;
  auto V = [&](double nu2, double f) {
    const double lo = std::fmax(delta - 0.5 * Bk, delta - 0.5 * Bk - nu2) - f;
    const double hi = std::fmin(delta + 0.5 * Bk, delta + 0.5 * Bk - nu2) - f;
    return quad<Complex>(lo, hi, n, [&](double nu1) { return link_by_quadrature(spans, last, nu1 * nu2); });
  };
  auto f_range = [&](double nu2, double& lo, double& hi) {
    lo = std::fmax(-0.5 * Bi, -0.5 * Bi - nu2);
    hi = std::fmin(0.5 * Bi, 0.5 * Bi - nu2);
  };
  DiagonalReference r{};
  auto over_nu2 = [&](double nu2) {
    double lo, hi;
    f_range(nu2, lo, hi);
    return quad<double>(lo, hi, n, [&](double f) { return std::norm(V(nu2, f)); });
  };
  r.diagonal = quad<double>(-Bm, 0.0, n, over_nu2) + quad<double>(0.0, Bm, n, over_nu2);
  // Sixth-order term (channel itself): f outer, ν2 with f + ν2 in the channel.
  if (delta == 0.0 && Bi == Bk) {
    const double h = 0.5 * Bi;
    r.sixth = quad<double>(-h, h, n, [&](double f) {
      auto v = [&](double nu2) { return V(nu2, f); };
      return std::norm(quad<Complex>(-h - f, 0.0, n, v) + quad<Complex>(0.0, h - f, n, v));
    });
  }
  return r;
}

TEST(EgnSelfChannel, DiagonalAndSixthOrderTermsMatchDirectQuadrature) {
  const double B = 1.0;
  // Spans of two profiles, tabulated one by one; and a chain of alike spans,
  // tabulated together on one grid from one transform per point.
  for (const std::vector<EgnSpan>& spans : {two_spans(9.0), alike_spans(9.0)}) {
    const std::size_t S = spans.size();
    // Tables only as far as the module builds them: every read must fall inside.
    const std::vector<nli::OddAntiderivative> tables =
        nli::coherent_span_tables(spans, nli::kSelfChannelReach * 9.0 * B * B);
    std::vector<double> diagonal(S), sixth(S), diagonal2(S);
    nli::self_channel_correction_integrals(spans, tables, B, diagonal.data(), sixth.data());
    nli::diagonal_integral(spans, tables, 0.0, B, B, diagonal2.data());
    for (std::size_t s = 0; s < S; ++s) {
      const DiagonalReference ref = diagonal_by_quadrature(spans, s, 0.0, B, B);
      EXPECT_NEAR(diagonal[s] / ref.diagonal, 1.0, 1e-5) << S << " spans, " << s;
      EXPECT_NEAR(diagonal2[s] / ref.diagonal, 1.0, 1e-5) << S << " spans, " << s;
      EXPECT_NEAR(sixth[s] / ref.sixth, 1.0, 1e-5) << S << " spans, " << s;
    }
  }
}

// The packed tables are read eight points at a time (one per lane): every
// lane must give the table's own read, inside a cell, on an edge, in the
// logarithmic tail of the first span and the flat one of the next, on both
// sides of 0. The tables stop at q·L = 6 so that half the points lie beyond.
// Every form of the lane loop (the build's own and the AVX2 and AVX-512 ones
// a portable build picks from) reads alike.
TEST(EgnTables, PackedReadsGiveTheTablesOwnValues) {
  const std::vector<EgnSpan> spans = two_spans(5.0);
  const std::vector<nli::OddAntiderivative> tables = nli::coherent_span_tables(spans, 6.0);
  const std::vector<nli::DiagonalLaneKernels> forms = nli::diagonal_lane_kernels_this_processor_runs();
  for (std::size_t s = 0; s < 2; ++s) {
    const nli::PackedAntiderivative packed(tables[s]);
    const double Y = tables[s].Y, h = tables[s].h;
    const double points[2][8] = {{0.0, 0.3 * h, 5.0 * h, 0.5 * Y, -0.77 * Y, Y * (1.0 - 1e-9), Y, 1.5 * Y},
                                 {-1.5 * Y, 3.0 * Y, -40.0 * Y, 1e6 * Y, 2.5 * h, -2.5 * h, 0.999 * Y, -Y}};
    for (const auto& y : points) {
      double re[8], im[8];
      packed.read8(y, re, im);
      for (int j = 0; j < 8; ++j) {
        const Complex want = tables[s](y[j]);
        EXPECT_NEAR(re[j], want.real(), 1e-13 * (1.0 + std::abs(want))) << "span " << s << ", y " << y[j];
        EXPECT_NEAR(im[j], want.imag(), 1e-13 * (1.0 + std::abs(want))) << "span " << s << ", y " << y[j];
      }
      for (std::size_t form = 0; form < forms.size(); ++form) {
        double form_re[8], form_im[8];
        forms[form].read8(packed.view(), y, form_re, form_im);
        for (int j = 0; j < 8; ++j) {
          EXPECT_EQ(form_re[j], re[j]) << "form " << form << ", span " << s << ", y " << y[j];
          EXPECT_EQ(form_im[j], im[j]) << "form " << form << ", span " << s << ", y " << y[j];
        }
      }
    }
  }
  EXPECT_NE(tables[0].tail_log, Complex(0.0));  // the first span's tail is the logarithmic one
}

// A reach far beyond any link (a symbol rate of 1e20 Bd reached the tables
// so, through Varnex) caps the grid at its cell limit, and reads far beyond
// a table report it (NaN) rather than convert an out-of-range cell index
// (undefined; the sanitizer build aborts on it), nor does a table whose
// cells are too narrow for 1/h; panels graded from a scale of 0 end.
TEST(EgnTables, FarReachesStayWithinTheirCaps) {
  for (double Y : {1e30, double(HUGE_VAL), double(NAN)}) {
    const nli::OddAntiderivative t = nli::table_grid(Y, 0.25, 4096);
    EXPECT_EQ(t.Q.size(), 4097u) << Y;
    EXPECT_EQ(t.Y, 1024.0) << Y;
  }
  const nli::OddAntiderivative near = nli::table_grid(10.0, 0.25, 4096);
  EXPECT_EQ(near.Q.size(), 42u);  // 41 cells: the reach rounded up to whole cells
  const std::vector<double> edges = nli::graded_edges(1e300, 1e-300, 1e-290, 1e-290, 64, 1e300);
  EXPECT_EQ(edges.back(), 1e300);
  // A phase rate beyond range leaves no finest panel (its scale is 0):
  // one panel, where doubling from 0 never ended.
  EXPECT_EQ(nli::graded_edges(2.0, 0.0, 0.0, 0.0, 64, 0.0), (std::vector<double>{0.0, 2.0}));
  const std::vector<nli::OddAntiderivative> tables = nli::coherent_span_tables(two_spans(5.0), 6.0);
  EXPECT_TRUE(std::isnan(tables[0].value(1e300).real()));
  EXPECT_TRUE(std::isnan(tables[0].value(-1e300).real()));
  // Cells so narrow that 1/h overflows: every read stays inside the table,
  // in every form of the lane loop (the sanitizer build sees any other).
  nli::OddAntiderivative narrow = nli::table_grid(16e-320, 1e-320, 16);
  narrow.Q.assign(narrow.Q.size(), Complex(1.0, 2.0));
  narrow.g.assign(narrow.g.size(), Complex(0.0));
  const nli::PackedAntiderivative packed(narrow);
  ASSERT_TRUE(std::isinf(packed.inverse_h));
  const double y[8] = {0.5 * narrow.Y, 0.99 * narrow.Y, 1e-321, -0.5 * narrow.Y, 0.0, double(NAN), 2.0 * narrow.Y, 1.0};
  for (const nli::DiagonalLaneKernels& form : nli::diagonal_lane_kernels_this_processor_runs()) {
    double re[8], im[8];
    form.read8(packed.view(), y, re, im);
    EXPECT_EQ(re[6], 1.0);  // beyond the table: its end
    EXPECT_EQ(im[7], 2.0);
  }
  EXPECT_EQ(narrow(0.5 * narrow.Y), Complex(1.0, 2.0));
  for (double s : {16.0, 1e300, double(HUGE_VAL), double(NAN)}) EXPECT_EQ(nli::cell_of(s, 15), 15u) << s;
  EXPECT_EQ(nli::cell_of(14.999, 15), 14u);
}

// One step of the diagonal terms' lane loop, eight nodes through four spans
// (two of one fibre, a repeat of the first, and one without dispersion), in
// every form: against the running sum worked out node by node from the
// tables' own scalar reads, V_s = [Q(k·hi) − Q(k·lo)]/k with k = a·ν2 (or
// (hi − lo)·g(0)), and bit for bit alike. The nodes read inside the tables,
// across 0 and beyond them on one side (a span the cross-channel step skips).
TEST(EgnTables, EveryFormOfTheLaneLoopSumsTheSpans) {
  std::vector<EgnSpan> spans = two_spans(5.0);
  spans.push_back(spans[0]);
  spans.push_back(span_with(1.0, 0.0, 0.0, 0.7, pumped()));
  const std::size_t S = spans.size();
  const std::vector<nli::OddAntiderivative> tables = nli::coherent_span_tables(spans, 6.0);
  std::vector<nli::PackedAntiderivative> packed;
  std::vector<nli::SpanView> span_views;
  std::vector<nli::TableView> table_views;
  for (std::size_t s = 0; s < S; ++s) packed.emplace_back(tables[s]);
  for (std::size_t s = 0; s < S; ++s) {
    span_views.push_back({spans[s].a, spans[s].amplitude});
    table_views.push_back(packed[s].view());
  }
  const nli::NodeBlock inside{{0.3, 0.05, 0.9, 1.7, 0.3, 0.6, 0.01, 1.1},
                              {0.5, 0.9, -0.2, 0.4, 0.25, 1.2, 0.7, 0.3},
                              {-0.5, 0.1, -0.8, -0.3, -0.25, 0.2, -0.7, -0.6},
                              {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.0}};
  const nli::NodeBlock beyond{{1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2},
                              {9.0, 8.0, 7.5, 9.5, 11.0, 8.5, 10.0, 12.0},
                              {7.0, 6.5, 7.0, 8.0, 9.0, 7.0, 8.0, 10.0},
                              {0.3, 0.2, 0.1, 0.4, 0.5, 0.6, 0.7, 0.8}};
  const double wf = 0.37;
  const std::vector<nli::DiagonalLaneKernels> forms = nli::diagonal_lane_kernels_this_processor_runs();
  ASSERT_FALSE(forms.empty());
  for (const nli::NodeBlock* block : {&inside, &beyond}) {
    std::vector<double> own_sums, own_diagonal, own_re, own_im;
    for (std::size_t form = 0; form < forms.size(); ++form) {
      std::vector<double> sums(S * 8, 1.0), diagonal(S * 8, 2.0), W_re(S * 8, 0.5), W_im(S * 8, -0.5);
      forms[form].diagonal_block(span_views.data(), table_views.data(), S, *block, sums.data());
      forms[form].correction_block(span_views.data(), table_views.data(), S, *block, wf, diagonal.data(),
                                   W_re.data(), W_im.data());
      if (form == 0) {
        for (int j = 0; j < 8; ++j) {
          Complex sum = 0.0;
          for (std::size_t s = 0; s < S; ++s) {
            const double k = spans[s].a * block->nu2[j];
            const Complex V = k == 0.0 ? (block->hi[j] - block->lo[j]) * tables[s].g[0]
                                       : (tables[s](k * block->hi[j]) - tables[s](k * block->lo[j])) / k;
            sum += spans[s].amplitude * V;
            const double w = block->w[j], tolerance = 1e-12 * (1.0 + std::norm(sum));
            EXPECT_NEAR(sums[s * 8 + j], 1.0 + w * std::norm(sum), tolerance) << "span " << s << ", lane " << j;
            EXPECT_NEAR(diagonal[s * 8 + j], 2.0 + wf * w * std::norm(sum), tolerance) << "span " << s << ", lane " << j;
            EXPECT_NEAR(W_re[s * 8 + j], 0.5 + w * sum.real(), tolerance) << "span " << s << ", lane " << j;
            EXPECT_NEAR(W_im[s * 8 + j], -0.5 + w * sum.imag(), tolerance) << "span " << s << ", lane " << j;
          }
        }
        own_sums = sums, own_diagonal = diagonal, own_re = W_re, own_im = W_im;
      } else {
        EXPECT_EQ(sums, own_sums) << "form " << form;
        EXPECT_EQ(diagonal, own_diagonal) << "form " << form;
        EXPECT_EQ(W_re, own_re) << "form " << form;
        EXPECT_EQ(W_im, own_im) << "form " << form;
      }
    }
  }
}

// The diagonal term does not read a span whose every read at a node lies in
// its flat tail, both reads on one side of 0 (Q is constant there, so V = 0).
// With short tables an interferer 8 bandwidths away reads beyond them over
// most of ν2, and one 6 wide around the victim reads beyond them on both
// sides of 0 (where V is not 0); the same tables, their tails marked as not
// flat, are read at every node: both must give the same integral.
TEST(EgnCrossChannel, DiagonalTermSkipsOnlySpansThatAddNothing) {
  std::vector<EgnSpan> spans = two_spans(5.0);
  spans.push_back(span_with(1.0, 5.0, 2.0 * 5.0, 0.9, lossy()));
  struct Case {
    double delta, B_k, q_top;
  };
  for (const Case& c : {Case{8.0, 0.8, 10.0}, Case{0.0, 6.0, 2.0}}) {
    const std::vector<nli::PackedAntiderivative> packed = nli::packed_coherent_span_tables(spans, c.q_top);
    std::vector<nli::PackedAntiderivative> read_all = packed;
    for (nli::PackedAntiderivative& t : read_all) t.flat_tail = false;
    EXPECT_TRUE(packed[1].flat_tail && packed[2].flat_tail);
    std::vector<double> got(3), want(3);
    nli::diagonal_integral(spans.data(), packed.data(), 3, c.delta, 1.0, c.B_k, got.data());
    nli::diagonal_integral(spans.data(), read_all.data(), 3, c.delta, 1.0, c.B_k, want.data());
    for (std::size_t s = 0; s < 3; ++s) EXPECT_NEAR(got[s] / want[s], 1.0, 1e-13) << c.delta << " " << s;
  }
}

// With the tables as the self-channel terms build them (over alike spans on
// one grid) and as the cross-channel terms do (span by span, packed).
TEST(EgnCrossChannel, DiagonalTermMatchesDirectQuadratureForUnequalChannels) {
  // Interferer 1.6 wide at 1.7 above a victim 1 wide, and its mirror below.
  const std::vector<EgnSpan> spans = alike_spans(5.0);
  for (double delta : {1.7, -1.7}) {
    const double q_top = 5.0 * 3.0 * 1.0;
    const std::vector<nli::OddAntiderivative> tables = nli::coherent_span_tables(spans, q_top);
    const std::vector<nli::PackedAntiderivative> packed = nli::packed_coherent_span_tables(spans, q_top);
    std::vector<double> got(3), got_packed(3);
    nli::diagonal_integral(spans, tables, delta, 1.0, 1.6, got.data());
    nli::diagonal_integral(spans.data(), packed.data(), 3, delta, 1.0, 1.6, got_packed.data());
    for (std::size_t s = 0; s < 3; ++s) {
      const double ref = diagonal_by_quadrature(spans, s, delta, 1.0, 1.6).diagonal;
      EXPECT_NEAR(got[s] / ref, 1.0, 1e-5) << delta << " " << s;
      EXPECT_NEAR(got_packed[s] / ref, 1.0, 1e-5) << delta << " " << s;
    }
  }
}

// A near and a far interferer read inside their tables, and the far one with
// a table that stops at Y·L = 20, so that most reads take the tail, which
// leaves out the oscillating part of |F|² (5e-4 here, the same for the f
// integral taken node by node from Q; the modules' tables reach Y·L >= 256).
// An interferer 40 bandwidths away turns the four-wave phase by 200 rad over
// ν2 while the phase across the channels stays small up to ν2 ~ 0.2: its ν2
// integrand oscillates with an amplitude that fades only there (64 ν2 panels
// of the reference resolve it).
TEST(EgnCrossChannel, GaussianPartMatchesDirectQuadrature) {
  struct Case {
    double delta, q_top;
    int panels, nu2_panels;
    double tolerance;
  };
  for (const Case& c : {Case{1.3, 6.0 * 2.5, 4, 4, 1e-6}, Case{6.0, 40.0, 8, 8, 1e-6}, Case{6.0, 20.0, 8, 8, 1e-3},
                        Case{40.0, 250.0, 3, 64, 1e-5}, Case{-40.0, 250.0, 3, 64, 1e-5}}) {
    const EgnSpan span = span_with(1.0, 6.0, 0.0, 1.0, pumped());
    const double delta = c.delta, Bi = 1.0, Bk = 0.8;
    const nli::OddAntiderivative table = nli::power_span_table(span, c.q_top);
    const double got = nli::cross_gaussian_integral(span, table, delta, Bi, Bk);
    const int n = c.panels;
    auto over_nu2 = [&](double nu2) {
      const double lo = std::fmax(-0.5 * Bi, -0.5 * Bi - nu2), hi = std::fmin(0.5 * Bi, 0.5 * Bi - nu2);
      return quad<double>(lo, hi, n, [&](double f) {
        const double a = std::fmax(delta - 0.5 * Bk, delta - 0.5 * Bk - nu2) - f;
        const double b = std::fmin(delta + 0.5 * Bk, delta + 0.5 * Bk - nu2) - f;
        return quad<double>(a, b, n, [&](double nu1) {
          return std::norm(transform_by_quadrature(span, span.a * nu1 * nu2));
        });
      });
    };
    const double ref = quad<double>(-Bk, 0.0, c.nu2_panels, over_nu2) + quad<double>(0.0, Bk, c.nu2_panels, over_nu2);
    EXPECT_NEAR(got / ref, 1.0, c.tolerance) << "delta " << delta << ", error " << got / ref - 1.0;
  }
}

TEST(EgnSelfChannel, AntidiagonalTermMatchesQuadratureInTheOriginalVariables) {
  // ∫df ∫df3 |∫df1 H((f1−f)(f+f3−f1−f))|² with f, f1, f3 and f2 = f+f3−f1 in
  // the channel, written out in f1 and f3 rather than ν1 and σ.
  // Two unlike spans (read from the tables), then a chain of three alike
  // ones (span terms from one transform and the span phase).
  const double B = 1.0, h = 0.5;
  for (const std::vector<EgnSpan>& spans : {two_spans(4.0), alike_spans(4.0)}) {
  std::vector<double> got(spans.size());
  nli::antidiagonal_integral(spans, nli::coherent_span_tables(spans, nli::kSelfChannelReach * 4.0 * B * B), B,
                             got.data());
  const int n = 5;
  for (std::size_t s = 0; s < spans.size(); ++s) {
    const double ref = quad<double>(-h, h, n, [&](double f) {
      return quad<double>(-h, h, n, [&](double f3) {
        const double lo = std::fmax(-h, f + f3 - h), hi = std::fmin(h, f + f3 + h);
        return std::norm(quad<Complex>(lo, hi, n, [&](double f1) {
          return link_by_quadrature(spans, s, (f1 - f) * (f + f3 - f1 - f));
        }));
      });
    });
    // Its panels are capped (egn_integrals.cpp): 0.06 % here, far below what
    // the term weighs in the interference.
    EXPECT_NEAR(got[s] / ref, 1.0, 1e-3) << spans.size() << " spans, " << s;
  }
  }
}

}  // namespace
