#include "ase/ase_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/ase/small_link.h"

namespace {

using ase_test::SmallLink;

TEST(ComputeAse, RowSumsAreBitIdenticalToThePlainEvaluation) {
  const SmallLink link;
  const ase::AseOutputs plain = ase::compute_ase(link.in, ase::Evaluation::plain);
  const ase::AseOutputs sums = ase::compute_ase(link.in, ase::Evaluation::row_sums);
  ASSERT_EQ(plain.raman.size(), link.S * link.Ns);
  ASSERT_EQ(plain.amplifier.size(), link.S * link.Ns);
  for (std::size_t j = 0; j < plain.raman.size(); ++j) {
    EXPECT_GT(plain.raman[j], 0.0) << j;
    EXPECT_GT(plain.amplifier[j], 0.0) << j;
    EXPECT_EQ(plain.raman[j], sums.raman[j]) << j;
    EXPECT_EQ(plain.amplifier[j], sums.amplifier[j]) << j;
  }
}

TEST(ComputeAse, EveryThreadCountGivesTheSameBits) {
  // Spans of 201, 1001 and 151 rows: with 2 threads one thread takes the
  // first, the other the two others; with 7 some threads have nothing.
  const SmallLink link;
  const ase::AseOutputs one = ase::compute_ase(link.in, ase::Evaluation::row_sums, 1);
  for (std::size_t threads : {2, 3, 7}) {
    const ase::AseOutputs many = ase::compute_ase(link.in, ase::Evaluation::row_sums, threads);
    ASSERT_EQ(many.raman.size(), one.raman.size());
    ASSERT_EQ(many.amplifier.size(), one.amplifier.size());
    EXPECT_EQ(std::memcmp(many.raman.data(), one.raman.data(), one.raman.size() * sizeof(double)), 0) << threads;
    EXPECT_EQ(std::memcmp(many.amplifier.data(), one.amplifier.data(), one.amplifier.size() * sizeof(double)), 0)
        << threads;
  }
}

// Two signals and one pump over two 10 km spans with flat profiles (every row
// the same, as for a pump neither depleted nor attenuated): each signal's ASE
// then obeys dA/dz = a*A + c in a span and ends at (c/a)*(exp(a*L) - 1).
// Every input that the span equations combine differs between the spans and
// channels (attenuation, fibre, gain curve, reference frequency, bandwidth,
// powers), so a wrong attenuation row or factor, a transposed coupling or
// occupancy, or a wrong noise bandwidth changes the result.
TEST(ComputeAse, FlatProfilesMatchTheClosedForm) {
  const std::size_t Ns = 2, Np = 1, N = 3, S = 2, R = 11;
  const double dz = 1000.0;
  const double power[2][3] = {{1.0e-3, 1.5e-3, 0.35}, {0.8e-3, 1.2e-3, 0.28}};  // signals, then the pump
  ase_test::AseLinkArrays link;
  link.Ns = Ns;
  link.Np = Np;
  link.S = S;
  link.deltaz = dz;
  link.rows = {R, R};
  link.cells.assign(S, std::vector<double>(R * (N + 1)));
  for (std::size_t s = 0; s < S; ++s)
    for (std::size_t j = 0; j < R; ++j) {
      for (std::size_t k = 0; k < N; ++k) link.cells[s][j + k * R] = power[s][k];
      link.cells[s][j + N * R] = static_cast<double>(j) * dz;
    }
  link.a_fiber = {4.1e-6, 3.9e-6};
  link.NA = {0.12, 0.13};
  link.freq_Raman = {205.5e12, 206.0e12};
  link.alpha_signal = {2.3e-5, 2.4e-5, 2.5e-5, 2.2e-5};
  link.alpha_pump = {2.9e-5, 3.1e-5};
  link.CH_BR = {64e9, 40e9};
  link.center_signal = {193.0e12, 194.6e12};
  link.freq_pump_Hz = {206.2e12};
  link.P_signal_W = {1.0e-3, 1.1e-3, 0.9e-3, 1.5e-3, 1.4e-3, 1.6e-3};
  link.extra_loss = {1.1, 1.05, 1.25, 1.2};
  link.NF_dB = {5.0, 4.5, 5.5, 6.0};
  link.bands = {2};
  // Gain curves of span 0 and span 1 as the rows of a 2 x 5 matrix.
  link.C_R = {0, 0, 1.5e-4, 1.2e-4, 3.0e-4, 2.8e-4, 2.5e-4, 3.1e-4, 0.5e-4, 0.4e-4};
  link.freq_C_R = {0, 0, 5e12, 5e12, 10e12, 10e12, 15e12, 15e12, 20e12, 20e12};
  const ase::AseFields in = link.fields();

  // ase_reference.py (mpmath, 40 digits); element s + 2*j.
  const double raman[] = {2.502217776988372620301e-8, 4.165871479009751061174e-8, 1.486814511325877062514e-8,
                          3.303344701602962711515e-8};
  const double amplifier[] = {5.435163426659012059017e-9, 1.466496373663620297855e-8, 3.70543816863048375138e-9,
                              1.655476943640718874426e-8};
  for (ase::Evaluation how : {ase::Evaluation::plain, ase::Evaluation::row_sums}) {
    const ase::AseOutputs out = ase::compute_ase(in, how);
    for (std::size_t k = 0; k < S * Ns; ++k) {
      EXPECT_NEAR(out.raman[k], raman[k], 1e-13 * raman[k]) << "span " << k % 2 << ", signal " << k / 2;
      EXPECT_NEAR(out.amplifier[k], amplifier[k], 1e-13 * amplifier[k]) << "span " << k % 2 << ", signal " << k / 2;
    }
  }
}

// An ideal noiseless gain at the link end cannot change a signal-to-noise
// ratio: doubling the power the last amplifiers restore doubles the Raman ASE
// there (the span's own and the carried alike, exactly, since a doubling is
// exact in binary) and leaves every earlier span alone.  The amplifier ASE of
// the last span is not held to this: a larger gain adds more of it.
TEST(ComputeAse, DoublingTheLinkEndPowerDoublesTheRamanAseThere) {
  SmallLink link;
  const ase::AseOutputs before = ase::compute_ase(link.in);
  for (std::size_t j = 0; j < link.Ns; ++j) link.P_signal_W[link.S + j * (link.S + 1)] *= 2.0;
  const ase::AseOutputs after = ase::compute_ase(link.in);
  for (std::size_t j = 0; j < link.Ns; ++j) {
    const std::size_t last = (link.S - 1) + j * link.S;
    EXPECT_EQ(after.raman[last], 2.0 * before.raman[last]) << "signal " << j;
    for (std::size_t s = 0; s + 1 < link.S; ++s) {
      EXPECT_EQ(after.raman[s + j * link.S], before.raman[s + j * link.S]) << "span " << s << ", signal " << j;
      EXPECT_EQ(after.amplifier[s + j * link.S], before.amplifier[s + j * link.S]) << "span " << s << ", signal " << j;
    }
  }
}

}  // namespace
