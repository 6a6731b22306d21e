#include "tests/support/link_fixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/synthetic_link.h"

namespace fixture {

using own_host::matrix;
using own_host::row;
using own_host::scalar;
using own_host::set_field;

own_host::Array small_link(const LinkShape& k) {
  own_host::Array s(own_host::empty_struct());
  mxArray* p = s.get();
  const std::size_t S = k.spans, Ns = k.signals, Np = k.pumps;
  const double alpha_signal = field_attenuation(0.2), alpha_pump = field_attenuation(0.25);

  auto filled = [](std::size_t n, double v) { return std::vector<double>(n, v); };
  const std::vector<double> f_sig = frequency_grid(193.0e12, 100e9, Ns), f_pump = frequency_grid(205.0e12, 1.5e12, Np);

  set_field(p, "Nspan", scalar(static_cast<double>(S)));
  set_field(p, "Nch_signal", scalar(static_cast<double>(Ns)));
  set_field(p, "Nch_pump", scalar(static_cast<double>(Np)));
  set_field(p, "c", scalar(299792458.0));
  set_field(p, "deltaz", scalar(k.deltaz));
  set_field(p, "Ls_km", row(filled(S, k.span_km)));
  set_field(p, "a_fiber", row(filled(S, 4.1e-6)));
  set_field(p, "NA", row(filled(S, 0.12)));
  set_field(p, "fitting_degree", scalar(9));
  set_field(p, "center_signal", row(f_sig));
  set_field(p, "freq_pump_Hz", row(f_pump));
  set_field(p, "P_signal_W", matrix(S + 1, Ns, filled((S + 1) * Ns, k.signal_W)));
  set_field(p, "P_pump_W", matrix(S + 1, Np, filled((S + 1) * Np, k.pump_W)));
  set_field(p, "alpha_signal", matrix(S, Ns, filled(S * Ns, alpha_signal)));
  set_field(p, "alpha_pump", matrix(S, Np, filled(S * Np, alpha_pump)));
  set_field(p, "direction_signal", row(filled(Ns, 1.0)));
  set_field(p, "direction_pump", row(filled(Np, -1.0)));
  set_field(p, "freq_Raman", row(filled(S, kGainCurvePumpHz)));

  // The gain curve, rows identical for every span.
  const GainCurveSamples& curve = silica_like_gain_curve();
  const std::size_t n = curve.shift.size();
  std::vector<double> C_R, freq_C_R;
  gain_curve_per_span(curve, S, freq_C_R, C_R);
  set_field(p, "C_R", matrix(S, n, C_R));
  set_field(p, "freq_C_R", matrix(S, n, freq_C_R));

  // Noise fields.
  set_field(p, "k_Boltz", scalar(1.380649e-23));
  set_field(p, "h_Planck", scalar(6.62607015e-34));
  set_field(p, "T_room", scalar(298.0));
  set_field(p, "CH_BR", row(filled(Ns, 64e9)));
  set_field(p, "extra_loss", matrix(S, Ns, filled(S * Ns, 1.0)));
  set_field(p, "Nband", scalar(1));
  set_field(p, "Nch_per_band", row({static_cast<double>(Ns)}));
  set_field(p, "NF_dB", matrix(S, Ns, filled(S * Ns, 5.0)));

  // Interference fields; the correction factor is neutral (J = 1).
  std::vector<double> ml(24, 0.0);
  ml[8] = 1.0;
  set_field(p, "ML_factor", row(ml));
  set_field(p, "freq_beta", scalar(193.4e12));
  set_field(p, "roll_off", row(filled(Ns, 0.1)));
  set_field(p, "PHI", row(filled(Ns, 1.0)));
  set_field(p, "beta2_ps_2_per_km", row(filled(S, -21.7)));
  set_field(p, "beta3_ps_3_per_km", row(filled(S, 0.14)));
  set_field(p, "beta4_ps_4_per_km", row(filled(S, 0.0)));
  set_field(p, "n2", row(filled(S, 2.6e-20)));
  return s;
}

mxArray* synthetic_profile(const LinkShape& k) {
  SpanShape shape;
  shape.signals = k.signals;
  shape.pumps = k.pumps;
  shape.rows = static_cast<std::size_t>(k.span_km * 1000.0 / k.deltaz) + 1;
  shape.dz = k.deltaz;
  shape.signal_W = k.signal_W;
  shape.pump_W = k.pump_W;
  shape.signal_loss = power_attenuation(0.2);
  shape.pump_loss = power_attenuation(0.24);
  const SpanProfiles span = synthetic_span(shape);
  mxArray* m = matrix(shape.rows, k.signals + k.pumps + 1);
  double* P = mxGetPr(m);
  std::copy(span.z.begin(), span.z.end(), std::copy(span.power.begin(), span.power.end(), P));
  return m;
}

void add_synthetic_profiles(mxArray* link, const LinkShape& k) {
  std::vector<mxArray*> cells;
  for (std::size_t s = 0; s < k.spans; ++s) cells.push_back(synthetic_profile(k));
  set_field(link, "SPPs_z", own_host::cell_row(cells));
}

void add_exponential_fits(mxArray* link, std::size_t spans, std::size_t signals, std::size_t planes) {
  const double a = power_attenuation(0.2);
  const mwSize dims[3] = {spans, signals, planes};
  mxArray* c = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
  double* p = mxGetPr(c);
  for (std::size_t m = 0; m < planes && m < 10; ++m) {
    const double coefficient = std::pow(-a, static_cast<double>(m)) / std::tgamma(static_cast<double>(m) + 1.0);
    for (std::size_t i = 0; i < spans * signals; ++i) p[i + m * spans * signals] = coefficient;
  }
  set_field(link, "fitting_coeffi", c);
}

own_host::Array link_with_fits(const LinkShape& shape) {
  own_host::Array link = small_link(shape);
  add_exponential_fits(link.get(), shape.spans, shape.signals);
  return link;
}

}  // namespace fixture
