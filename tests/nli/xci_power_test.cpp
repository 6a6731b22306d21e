#include "nli/xci_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "nli/xci_stages.h"
#include "tests/nli/xci_link.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

using nli_test::kTaylorM;
using nli_test::Link;

struct Result {
  std::vector<double> acc, span;
};

Result run(const Link& link) {
  Result r{std::vector<double>(link.S * link.C, -1.0), std::vector<double>(link.S * link.C, -1.0)};
  nli::compute_xci(link.fields(), r.acc.data(), r.span.data());
  return r;
}

double relative_error(double value, double reference) { return std::fabs(value - reference) / std::fabs(reference); }

// The 2-span, 3-channel link of xci_reference_values.py ("link"): unequal
// rates, powers, fibres and profiles, β3 and β4 in the phase.
Link reference_link() {
  Link link(2, 3);
  link.center_signal = {192.9e12, 193.0e12, 193.25e12};
  link.CH_BR = {64e9, 32e9, 64e9};
  link.Ls_km = {80.0, 60.0};
  const double P[3][3] = {{1e-3, 2e-3, 0.5e-3}, {0.8e-3, 1.5e-3, 1.2e-3}, {1.1e-3, 0.9e-3, 0.7e-3}};  // [s][ch]
  for (std::size_t s = 0; s < 3; ++s)
    for (std::size_t ch = 0; ch < 3; ++ch) link.power(s, ch) = P[s][ch];
  link.beta2 = {-21.7, -20.1};
  link.beta3 = {0.127, 0.14};
  link.beta4 = {0.002, -0.001};
  link.n2 = {2.6e-20, 2.8e-20};
  link.NA = {0.13, 0.12};
  link.a_fiber = {4.1e-6, 4.5e-6};
  // The Taylor and counter-pumped fits, scaled per span and channel.
  const double fits[2][3][10] = {
      {{1.0, -4.605170185988092e-05, 1.0603796220956798e-09, -1.6277428738347813e-14, 1.8740082382596279e-19,
        -1.7260253734258613e-24, 1.3247734316599565e-29, -8.715438729527948e-35, 5.017009824378504e-40,
        -2.5671315628930274e-45},
       {1.0499992449977187, -4.727602575388446e-05, 1.119242421458661e-09, -1.6540647905654395e-14,
        1.9575433673485107e-19, -1.571882316975373e-24, 9.791659546589747e-30, -1.1384675630443466e-35,
        -1.9836274978625947e-40, 1.794343761394999e-45},
       {1.1, -5.065687204586902e-05, 1.166417584305248e-09, -1.7905171612182595e-14, 2.0614090620855908e-19,
        -1.8986279107684474e-24, 1.4572507748259524e-29, -9.586982602480744e-35, 5.518710806816355e-40,
        -2.8238447191823306e-45}},
      {{0.969999302521702, -4.367404283930278e-05, 1.0339668083951438e-09, -1.5280408065223586e-14,
        1.8083972060267192e-19, -1.4521198547296302e-24, 9.045628343040051e-30, -1.0517271772885867e-35,
        -1.8324939742159208e-40, 1.6576318557649037e-45},
       {1.02, -4.697273589707854e-05, 1.0815872145375935e-09, -1.660297731311477e-14, 1.9114884030248205e-19,
        -1.7605458808943786e-24, 1.3512689002931558e-29, -8.889747504118507e-35, 5.1173500208660745e-40,
        -2.618474194150888e-45},
       {1.069999230616723, -4.8176521482529875e-05, 1.1405613247245402e-09, -1.68557078657621e-14,
        1.9948299076789585e-19, -1.6018229325368085e-24, 9.978167347477171e-30, -1.1601526594832866e-35,
        -2.0214108787742632e-40, 1.828521737802523e-45}},
  };
  for (std::size_t s = 0; s < 2; ++s)
    for (std::size_t ch = 0; ch < 3; ++ch) link.set_profile(s, ch, fits[s][ch]);
  return link;
}

TEST(ComputeXci, SmallLinkMatchesAnIndependentEvaluation) {
  // xci_reference_values.py ("link"), mp.dps = 30: γ from the effective-area
  // formula, β2 at each pair's mid frequency, X from its defining frequency
  // integral, the sum over interferers at the span start taken with the
  // victim's gain P(s+1)/P(s) to the span end, and the carry of the sum with
  // the same gain. The powers differ at every boundary. Element (s, i).
  const double span[2][3] = {{4.058833831252471396e-7, 4.7713849365377914595e-8, 2.577832462124711062e-7},
                             {1.4789902324681351509e-7, 3.5396448673917682046e-8, 3.8129606766325890278e-8}};
  const double acc[2][3] = {{4.058833831252471396e-7, 4.7713849365377914595e-8, 2.577832462124711062e-7},
                            {7.0598867504402833891e-7, 6.4024758293144429423e-8, 1.8850316705693404721e-7}};
  const Result r = run(reference_link());
  for (std::size_t s = 0; s < 2; ++s) {
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "span " << s << " channel " << i);
      EXPECT_LT(relative_error(r.span[s + 2 * i], span[s][i]), 1e-12);
      EXPECT_LT(relative_error(r.acc[s + 2 * i], acc[s][i]), 1e-12);
    }
  }
}

TEST(ComputeXci, AFarInterfererContributesItsDecorrelatedShare) {
  // Two channels, constant dispersion: the victim's XCI approaches
  // (32/27)·γ²·G_k²·G_i·B_i·B_k·(2π/|a|)·∫p², so it falls like 1/spacing.
  double previous = 0.0;
  for (double spacing : {2e12, 4e12}) {
    SCOPED_TRACE(spacing);
    Link link(1, 2, spacing);
    const Result r = run(link);
    const double f = 193e12, a = 4 * kPi * kPi * (-21.7e-27) * spacing;
    // γ of the victim by hand: V = 2π·a·NA·f/c, Aeff = π·(a·(0.65 + 1.619/V^1.5 + 2.879/V^6))².
    const double V = 2 * kPi * 4.1e-6 * 0.12 * f / 299792458.0;
    const double w = 4.1e-6 * (0.65 + 1.619 / std::pow(V, 1.5) + 2.879 / std::pow(V, 6));
    const double gamma = 2 * kPi * 2.6e-20 * f / (299792458.0 * kPi * w * w);
    // ∫_0^L p² of the polynomial, term by term.
    double p2 = 0.0;
    for (int m = 0; m < 10; ++m)
      for (int n = 0; n < 10; ++n) p2 += kTaylorM[m] * kTaylorM[n] * std::pow(80e3, m + n + 1) / (m + n + 1);
    const double G = 1e-3 / 64e9;
    const double expected = 32.0 / 27.0 * gamma * gamma * G * G * G * 64e9 * 64e9 * (2 * kPi / std::fabs(a)) * p2;
    EXPECT_LT(relative_error(r.span[0], expected), 2e-3);
    if (previous > 0) {
      EXPECT_NEAR(r.span[0] / previous, 0.5, 1e-3);
    }
    previous = r.span[0];
  }
}

TEST(ComputeXci, DoublingEveryPowerMultipliesTheInterferenceByEight) {
  Link link = reference_link();
  const Result r1 = run(link);
  for (double& p : link.P_signal_W) p *= 2.0;
  const Result r2 = run(link);
  for (std::size_t e = 0; e < 6; ++e) {
    EXPECT_DOUBLE_EQ(r2.span[e], 8.0 * r1.span[e]);
    EXPECT_DOUBLE_EQ(r2.acc[e], 8.0 * r1.acc[e]);
  }
}

// An ideal gain at the link end cannot change a signal-to-noise ratio:
// doubling the last row of P_signal_W doubles the XCI that the last span adds
// and the sum at the link end, exactly (doubling is exact in binary), and
// leaves the earlier spans alone.
TEST(ComputeXci, DoublingTheLinkEndPowerDoublesTheXciThere) {
  Link link = reference_link();
  const Result before = run(link);
  for (std::size_t ch = 0; ch < 3; ++ch) link.power(2, ch) *= 2.0;
  const Result after = run(link);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(after.span[0 + 2 * i], before.span[0 + 2 * i]) << "channel " << i;
    EXPECT_EQ(after.acc[0 + 2 * i], before.acc[0 + 2 * i]) << "channel " << i;
    EXPECT_EQ(after.span[1 + 2 * i], 2.0 * before.span[1 + 2 * i]) << "channel " << i;
    EXPECT_EQ(after.acc[1 + 2 * i], 2.0 * before.acc[1 + 2 * i]) << "channel " << i;
  }
}

TEST(ComputeXci, ASingleChannelHasNoCrossChannelInterference) {
  const Result r = run(Link(3, 1));
  for (std::size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(r.span[s], 0.0);
    EXPECT_EQ(r.acc[s], 0.0);
  }
}

TEST(ComputeXci, ADarkInterfererRemovesExactlyItsShare) {
  // Channel 1 dark in span 1 (its fit there is NaN, as for a channel without
  // power): the victims of span 1 get what the link without channel 1 gives,
  // bit for bit; span 0 is untouched.
  Link three = reference_link();
  const Result lit = run(three);
  three.power(1, 1) = 0.0;
  const double nan_fit[10] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  three.set_profile(1, 1, nan_fit);
  const Result dark = run(three);

  Link two(2, 2);
  const Link ref = reference_link();
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t ch = k == 0 ? 0 : 2;
    two.center_signal[k] = ref.center_signal[ch];
    two.CH_BR[k] = ref.CH_BR[ch];
    for (std::size_t s = 0; s < 3; ++s) two.P_signal_W[s + k * 3] = ref.P_signal_W[s + ch * 3];
    for (std::size_t s = 0; s < 2; ++s)
      for (std::size_t m = 0; m < 10; ++m)
        two.fitting_coeffi[s + k * 2 + m * 4] = ref.fitting_coeffi[s + ch * 2 + m * 6];
  }
  two.Ls_km = ref.Ls_km;
  two.beta2 = ref.beta2;
  two.beta3 = ref.beta3;
  two.beta4 = ref.beta4;
  two.n2 = ref.n2;
  two.NA = ref.NA;
  two.a_fiber = ref.a_fiber;
  const Result without = run(two);

  EXPECT_EQ(dark.span[1 + 0 * 2], without.span[1 + 0 * 2]);
  EXPECT_EQ(dark.span[1 + 2 * 2], without.span[1 + 1 * 2]);
  EXPECT_EQ(dark.span[1 + 1 * 2], 0.0);  // the dark channel as a victim
  for (std::size_t e : {0u, 4u}) EXPECT_EQ(dark.span[e], lit.span[e]);
  // What channel 1 collected in span 0 leaves with its signal at the end of
  // that span, where it goes dark.
  EXPECT_EQ(dark.span[0 + 1 * 2], 0.0);
  EXPECT_LT(dark.span[1], lit.span[1]);
}

TEST(ComputeXci, AVictimDarkAtASpanStartHoldsNothingAndNeverNaN) {
  // Channel 0 dark from the end of span 0 (after its amplifiers) to the start
  // of span 2, lit again at span 2: zero from span 0 on (what it collected
  // leaves with its signal, no 0/0 from the carry), then only what span 2 adds.
  Link link = reference_link();
  link.S = 3;
  link.Ls_km.push_back(70.0);
  for (auto* v : {&link.beta2, &link.beta3, &link.beta4, &link.n2, &link.NA, &link.a_fiber}) v->push_back(v->back());
  std::vector<double> P(4 * 3, 1e-3), coeff(10 * 9);
  for (std::size_t ch = 0; ch < 3; ++ch)
    for (std::size_t m = 0; m < 10; ++m)
      for (std::size_t s = 0; s < 3; ++s) coeff[s + ch * 3 + m * 9] = kTaylorM[m];
  link.P_signal_W = P;
  link.fitting_coeffi = coeff;
  link.power(1, 0) = 0.0;
  link.power(2, 0) = 0.0;  // the carry into span 1 reads P(2)/P(1) = 0/0
  const Result r = run(link);
  EXPECT_EQ(r.acc[0], 0.0);
  EXPECT_GT(r.acc[3], 0.0);  // channel 1, lit throughout
  EXPECT_EQ(r.span[1], 0.0);
  EXPECT_EQ(r.acc[1], 0.0);
  EXPECT_EQ(r.span[2], 0.0);
  EXPECT_EQ(r.acc[2], 0.0);
  link.power(2, 0) = 1e-3;
  const Result relit = run(link);
  EXPECT_EQ(relit.acc[1], 0.0);
  EXPECT_GT(relit.span[2], 0.0);
  EXPECT_EQ(relit.acc[2], relit.span[2]);
  for (double v : relit.acc) EXPECT_FALSE(std::isnan(v));
}

TEST(ComputeXci, StagesSplitAnyWayGiveTheSameBits) {
  // What threads would do: profiles and victims in pieces, in any order.
  const Link link = reference_link();
  const nli::XciFields f = link.fields();
  const Result whole = run(link);
  std::vector<double> only_acc(6);
  nli::compute_xci(f, only_acc.data(), nullptr);
  EXPECT_EQ(only_acc, whole.acc);

  nli::XciTables tables = nli::make_xci_tables(f);
  nli::prepare_xci_profiles(f, 3, 6, tables);
  nli::prepare_xci_profiles(f, 0, 3, tables);
  std::vector<double> span(6, -1.0), acc(6);
  for (std::size_t s : {1u, 0u}) {
    nli::xci_span_victims(f, tables, s, 2, 3, span.data());
    nli::xci_span_victims(f, tables, s, 0, 2, span.data());
  }
  nli::accumulate_xci(f, span.data(), acc.data());
  EXPECT_EQ(span, whole.span);
  EXPECT_EQ(acc, whole.acc);
}

TEST(ComputeXci, EveryThreadCountGivesTheSameBits) {
  // 3 spans x 5 channels: 15 elements, not divisible by 2 or 7 threads.
  Link link(3, 5, 75e9);
  for (std::size_t e = 0; e < 3 * 5; ++e) link.P_signal_W[e + e / 3] = 1e-3 * (1.0 + 0.1 * static_cast<double>(e));
  const nli::XciFields f = link.fields();
  std::vector<double> acc1(15), span1(15);
  nli::compute_xci(f, acc1.data(), span1.data(), 1);
  for (std::size_t threads : {2u, 3u, 7u}) {
    std::vector<double> acc(15), span(15);
    nli::compute_xci(f, acc.data(), span.data(), threads);
    EXPECT_EQ(acc, acc1) << threads;
    EXPECT_EQ(span, span1) << threads;
  }
}

}  // namespace
