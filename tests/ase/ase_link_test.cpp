#include "ase/ase_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/synthetic_link.h"

namespace {

// A 3-span link with 11 signals in two bands and 3 counter-propagating pumps;
// the span profiles (made by hand, SPPs_z layout) have different lengths.
struct SmallLink {
  const std::size_t Ns = 11, Np = 3, N = 14, S = 3;
  std::vector<std::vector<double>> cells;
  std::vector<double> a_fiber, NA, freq_Raman, alpha_signal, alpha_pump, CH_BR, center_signal, freq_pump_Hz, P_signal_W,
      extra_loss, NF_dB, C_R, freq_C_R, bands{6, 5};
  ase::LinkFields in;

  SmallLink() {
    const std::size_t rows[] = {201, 1001, 151};
    for (std::size_t i = 0; i < Ns; ++i) center_signal.push_back(190e12 + 400e9 * static_cast<double>(i));
    for (std::size_t p = 0; p < Np; ++p) freq_pump_Hz.push_back(203e12 + 1.7e12 * static_cast<double>(p));
    for (std::size_t s = 0; s < S; ++s) {
      fixture::SpanShape shape;
      shape.signals = Ns;
      shape.pumps = Np;
      shape.rows = rows[s];
      shape.dz = 200.0;
      shape.pump_W = 0.15;
      shape.signal_loss = fixture::power_attenuation(0.2);
      shape.pump_loss = fixture::power_attenuation(0.25);
      shape.raman_rise = 1.0;
      shape.rise_step = 0.05;
      const fixture::SpanProfiles span = fixture::synthetic_span(shape);
      std::vector<double> cell = span.power;
      cell.insert(cell.end(), span.z.begin(), span.z.end());
      cells.push_back(cell);
      a_fiber.push_back(4.1e-6);
      NA.push_back(0.12);
      freq_Raman.push_back(206e12);
    }
    alpha_signal.assign(S * Ns, fixture::field_attenuation(0.2));
    alpha_pump.assign(S * Np, fixture::field_attenuation(0.25));
    CH_BR.assign(Ns, 64e9);
    P_signal_W.assign((S + 1) * Ns, 1e-3);
    for (std::size_t j = 0; j < Ns; ++j) P_signal_W[S + j * (S + 1)] = 0.8e-3;  // carry 1.25
    extra_loss.assign(S * Ns, 1.1);
    NF_dB.assign(S * Ns, 5.0);
    const double shift[] = {0, 4e12, 8e12, 13.2e12, 16e12, 25e12};
    const double gain[] = {0, 1.2e-4, 2.1e-4, 4e-4, 1.2e-4, 0.1e-4};
    for (std::size_t j = 0; j < 6; ++j)
      for (std::size_t s = 0; s < S; ++s) {
        C_R.push_back(gain[j]);
        freq_C_R.push_back(shift[j]);
      }

    in.Ns = Ns;
    in.Np = Np;
    in.Nspan = S;
    in.k_Boltz = 1.380649e-23;
    in.h_Planck = 6.62607015e-34;
    in.T_room = 298.0;
    in.c = 299792458.0;
    in.deltaz = 200.0;
    for (std::size_t s = 0; s < S; ++s) in.profiles.push_back(ase::SpanProfile{cells[s].data(), rows[s]});
    in.a_fiber = a_fiber.data();
    in.NA = NA.data();
    in.freq_Raman = freq_Raman.data();
    in.alpha_signal = alpha_signal.data();
    in.alpha_pump = alpha_pump.data();
    in.CH_BR = CH_BR.data();
    in.center_signal = center_signal.data();
    in.freq_pump_Hz = freq_pump_Hz.data();
    in.P_signal_W = P_signal_W.data();
    in.extra_loss = extra_loss.data();
    in.NF_dB = NF_dB.data();
    in.C_R = C_R.data();
    in.freq_C_R = freq_C_R.data();
    in.gain_rows = S;
    in.gain_cols = 6;
    in.Nch_per_band = bands.data();
    in.Nband = 2;
  }
};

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
  std::vector<std::vector<double>> cells(S, std::vector<double>(R * (N + 1)));
  for (std::size_t s = 0; s < S; ++s)
    for (std::size_t j = 0; j < R; ++j) {
      for (std::size_t k = 0; k < N; ++k) cells[s][j + k * R] = power[s][k];
      cells[s][j + N * R] = static_cast<double>(j) * dz;
    }
  const std::vector<double> a_fiber{4.1e-6, 3.9e-6}, NA{0.12, 0.13}, freq_Raman{205.5e12, 206.0e12},
      alpha_signal{2.3e-5, 2.4e-5, 2.5e-5, 2.2e-5}, alpha_pump{2.9e-5, 3.1e-5}, CH_BR{64e9, 40e9},
      center_signal{193.0e12, 194.6e12}, freq_pump_Hz{206.2e12},
      P_signal_W{1.0e-3, 1.1e-3, 0.9e-3, 1.5e-3, 1.4e-3, 1.6e-3}, extra_loss{1.1, 1.05, 1.25, 1.2},
      NF_dB{5.0, 4.5, 5.5, 6.0}, bands{2};
  // Gain curves of span 0 and span 1 as the rows of a 2 x 5 matrix.
  const std::vector<double> C_R{0, 0, 1.5e-4, 1.2e-4, 3.0e-4, 2.8e-4, 2.5e-4, 3.1e-4, 0.5e-4, 0.4e-4},
      freq_C_R{0, 0, 5e12, 5e12, 10e12, 10e12, 15e12, 15e12, 20e12, 20e12};

  ase::LinkFields in;
  in.Ns = Ns;
  in.Np = Np;
  in.Nspan = S;
  in.k_Boltz = 1.380649e-23;
  in.h_Planck = 6.62607015e-34;
  in.T_room = 298.0;
  in.c = 299792458.0;
  in.deltaz = dz;
  for (std::size_t s = 0; s < S; ++s) in.profiles.push_back(ase::SpanProfile{cells[s].data(), R});
  in.a_fiber = a_fiber.data();
  in.NA = NA.data();
  in.freq_Raman = freq_Raman.data();
  in.alpha_signal = alpha_signal.data();
  in.alpha_pump = alpha_pump.data();
  in.CH_BR = CH_BR.data();
  in.center_signal = center_signal.data();
  in.freq_pump_Hz = freq_pump_Hz.data();
  in.P_signal_W = P_signal_W.data();
  in.extra_loss = extra_loss.data();
  in.NF_dB = NF_dB.data();
  in.C_R = C_R.data();
  in.freq_C_R = freq_C_R.data();
  in.gain_rows = S;
  in.gain_cols = 5;
  in.Nch_per_band = bands.data();
  in.Nband = 1;

  // ase_reference.py (mpmath, 40 digits); element s + 2*j.
  const double raman[] = {2.502217776988372620301e-8, 5.176868560621215193452e-8, 1.486814511325877062514e-8,
                          2.90509081464067403837e-8};
  const double amplifier[] = {5.435163426659012059017e-9, 1.686098936356913811543e-8, 3.70543816863048375138e-9,
                              1.556224135552402301943e-8};
  for (ase::Evaluation how : {ase::Evaluation::plain, ase::Evaluation::row_sums}) {
    const ase::AseOutputs out = ase::compute_ase(in, how);
    for (std::size_t k = 0; k < S * Ns; ++k) {
      EXPECT_NEAR(out.raman[k], raman[k], 1e-13 * raman[k]) << "span " << k % 2 << ", signal " << k / 2;
      EXPECT_NEAR(out.amplifier[k], amplifier[k], 1e-13 * amplifier[k]) << "span " << k % 2 << ", signal " << k / 2;
    }
  }
}

}  // namespace
