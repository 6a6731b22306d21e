#include "tests/power_profile/test_link.h"

#include "tests/support/synthetic_link.h"

namespace test_link {

Link::Link(std::size_t signals, std::size_t pumps, const std::vector<double>& span_km, double deltaz) {
  const std::size_t S = span_km.size(), Ns = signals, Np = pumps;
  center_signal = fixture::frequency_grid(192e12, 100e9, Ns);
  freq_pump_Hz = fixture::frequency_grid(205e12, 1.2e12, Np);
  P_signal_W.assign((S + 1) * Ns, 1e-3);
  P_pump_W.assign((S + 1) * Np, 0.15);
  alpha_signal.assign(S * Ns, fixture::field_attenuation(0.2));
  alpha_pump.assign(S * Np, fixture::field_attenuation(0.25));
  direction_signal.assign(Ns, 1.0);
  direction_pump.assign(Np, -1.0);
  a_fiber.assign(S, 4.1e-6);
  NA.assign(S, 0.12);
  Ls_km = span_km;
  freq_Raman.assign(S, fixture::kGainCurvePumpHz);
  const fixture::GainCurveSamples& curve = fixture::silica_like_gain_curve();
  fixture::gain_curve_per_span(curve, S, freq_C_R, C_R);
  in.Ns = Ns;
  in.Np = Np;
  in.Nspan = S;
  in.deg = 9;
  in.c = 299792458.0;
  in.deltaz = deltaz;
  in.a_fiber = a_fiber.data();
  in.NA = NA.data();
  in.Ls_km = Ls_km.data();
  in.center_signal = center_signal.data();
  in.freq_pump_Hz = freq_pump_Hz.data();
  in.P_signal_W = P_signal_W.data();
  in.P_pump_W = P_pump_W.data();
  in.alpha_signal = alpha_signal.data();
  in.alpha_pump = alpha_pump.data();
  in.direction_signal = direction_signal.data();
  in.direction_pump = direction_pump.data();
  in.freq_Raman = freq_Raman.data();
  in.gain_curves.gain = C_R.data();
  in.gain_curves.shift = freq_C_R.data();
  in.gain_curves.rows = S;
  in.gain_curves.cols = curve.shift.size();
  for (double L : Ls_km) nz.push_back(static_cast<std::size_t>(power_profile::span_samples(L, deltaz)));
}

Outputs::Outputs(const Link& l) {
  const std::size_t N = l.in.Ns + l.in.Np;
  for (std::size_t samples : l.nz) profiles.emplace_back(samples * (N + 1), -1.0);
  for (std::vector<double>& p : profiles) pointers.push_back(p.data());
  coeffs.assign(l.in.Nspan * l.in.Ns * (static_cast<std::size_t>(l.in.deg) + 1), -1.0);
}

}  // namespace test_link
