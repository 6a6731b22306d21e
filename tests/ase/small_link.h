// A 3-span link for the ASE core, shared by its tests.
#ifndef LINK_TOOLKIT_TEST_ASE_SMALL_LINK_H
#define LINK_TOOLKIT_TEST_ASE_SMALL_LINK_H

#include <cmath>
#include <vector>

#include "ase/ase_link.h"
#include "tests/support/synthetic_link.h"

namespace ase_test {

// The owned arrays of an ASE link and the fields that point into them.
struct AseLinkArrays {
  std::size_t Ns = 0, Np = 0, S = 0;
  double deltaz = 0.0;
  std::vector<std::vector<double>> cells;  // SPPs_z layout, one per span
  std::vector<std::size_t> rows;           // of each cell
  std::vector<double> a_fiber, NA, freq_Raman, alpha_signal, alpha_pump, CH_BR, center_signal, freq_pump_Hz, P_signal_W,
      extra_loss, NF_dB, C_R, freq_C_R, bands;

  // The fields; the gain curves have C_R.size() / S samples per span.
  ase::AseFields fields() const {
    ase::AseFields in;
    in.Ns = Ns;
    in.Np = Np;
    in.Nspan = S;
    in.k_Boltz = 1.380649e-23;
    in.h_Planck = 6.62607015e-34;
    in.T_room = 298.0;
    in.c = 299792458.0;
    in.deltaz = deltaz;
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
    in.gain_curves = physics::GainCurveTable{C_R.data(), freq_C_R.data(), S, S == 0 ? 0 : C_R.size() / S};
    in.Nch_per_band = bands.data();
    in.Nband = static_cast<int>(bands.size());
    return in;
  }
};

// A 3-span link with 11 signals in two bands and 3 counter-propagating pumps;
// the span profiles (made by hand, SPPs_z layout) have different lengths.
struct SmallLink : AseLinkArrays {
  static constexpr std::size_t N = 14;
  ase::AseFields in;

  SmallLink() {
    Ns = 11;
    Np = 3;
    S = 3;
    deltaz = 200.0;
    bands = {6, 5};
    rows = {201, 1001, 151};
    center_signal = fixture::frequency_grid(190e12, 400e9, Ns);
    freq_pump_Hz = fixture::frequency_grid(203e12, 1.7e12, Np);
    for (std::size_t s = 0; s < S; ++s) {
      fixture::SpanShape shape;
      shape.signals = Ns;
      shape.pumps = Np;
      shape.rows = rows[s];
      shape.dz = deltaz;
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
    for (std::size_t j = 0; j < Ns; ++j) P_signal_W[S + j * (S + 1)] = 0.8e-3;  // last span carries 0.8
    extra_loss.assign(S * Ns, 1.1);
    NF_dB.assign(S * Ns, 5.0);
    // A 6-sample gain curve of its own (ase_reference.py holds the same).
    const fixture::GainCurveSamples curve{{0, 4e12, 8e12, 13.2e12, 16e12, 25e12},
                                          {0, 1.2e-4, 2.1e-4, 4e-4, 1.2e-4, 0.1e-4}};
    fixture::gain_curve_per_span(curve, S, freq_C_R, C_R);
    in = fields();
  }
};

}  // namespace ase_test

#endif
