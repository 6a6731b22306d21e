// The closed-form cross-channel interference against the numerical GN
// integral (tests/nli/gn_integral.h) over the same fitted profiles: 5 × 64 GBd
// on a 100 GHz grid, one 80 km span of standard fibre, 0 dBm per channel,
// without pumps and with the example link's four counter-propagating pumps
// turned down to a moderate on-off gain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "nli/xci_power.h"
#include "physics/raman.h"
#include "power_profile/power_profile_link.h"
#include "tests/nli/gn_integral.h"
#include "tests/support/silica_gain_curve.h"

namespace {

const double kC = 299792458.0;
const double kTwoPi = 6.283185307179586;
constexpr std::size_t kChannels = 5;
constexpr std::size_t kPlanes = 10;
// The span: standard fibre as in the example link.
const double kLs_km = 80.0, kDeltaz = 100.0, kFreqBeta = 193.4e12;
const double kBeta2 = -21.7, kBeta3 = 0.14, kBeta4 = 0.0;  // ps^n/km
const double kN2 = 2.6e-20, kCoreRadius = 4.1e-6, kNA = 0.12;
const double kRate = 64e9, kLaunch_W = 1e-3;

double channel_frequency(std::size_t i) { return 193.2e12 + 100e9 * static_cast<double>(i); }

// Field attenuation (1/m) of a power loss in dB/km.
double alpha_of(double dB_per_km) { return dB_per_km / (10.0 * std::log10(std::exp(1.0))) / 1000.0 / 2.0; }

// One span of the test link solved and fitted by the power-profile core.
struct Solved {
  std::size_t nz = 0;
  std::vector<double> R;       // nz x (N+1): powers (W), then z
  std::vector<double> coeffs;  // 1 x 5 x 10, z in m
};

// 5 signals at 193.2 ... 193.6 THz, 0 dBm, 0.2 dB/km; the example link's
// pumps (1425 ... 1495 nm, counter-propagating) at `pump_scale` times its
// powers, none for 0.
Solved solve_link(double pump_scale) {
  std::vector<double> f(kChannels), P_signal(2 * kChannels, kLaunch_W);
  std::vector<double> alpha_signal(kChannels, alpha_of(0.2)), dir_signal(kChannels, 1.0);
  for (std::size_t i = 0; i < kChannels; ++i) f[i] = channel_frequency(i);
  const double pump_nm[4] = {1425, 1445, 1465, 1495}, pump_mW[4] = {350, 165, 95, 135};
  const double pump_dB_per_km[4] = {0.29, 0.28, 0.27, 0.26};
  std::vector<double> f_pump, P_pump, alpha_pump, dir_pump;
  const std::size_t pumps = pump_scale > 0.0 ? 4 : 0;
  for (std::size_t p = 0; p < pumps; ++p) {
    f_pump.push_back(kC / (pump_nm[p] * 1e-9));
    P_pump.insert(P_pump.end(), 2, pump_mW[p] * 1e-3 * pump_scale);  // rows: span 0 and the link end
    alpha_pump.push_back(alpha_of(pump_dB_per_km[p]));
    dir_pump.push_back(-1.0);
  }
  std::vector<double> shift, gain;
  fixture::read_silica_gain_curve(shift, gain);  // the example link's curve
  if (shift.size() < 100) throw std::runtime_error("short gain curve in examples/data/silica_raman_gain.csv");
  const double fR[1] = {kC / 1450e-9};

  power_profile::ProfileFields link;
  link.Ns = kChannels;
  link.Np = pumps;
  link.Nspan = 1;
  link.deg = 9;
  link.c = kC;
  link.deltaz = kDeltaz;
  link.a_fiber = &kCoreRadius;
  link.NA = &kNA;
  link.Ls_km = &kLs_km;
  link.center_signal = f.data();
  link.freq_pump_Hz = f_pump.data();
  link.P_signal_W = P_signal.data();
  link.P_pump_W = P_pump.data();
  link.alpha_signal = alpha_signal.data();
  link.alpha_pump = alpha_pump.data();
  link.direction_signal = dir_signal.data();
  link.direction_pump = dir_pump.data();
  link.freq_Raman = fR;
  link.gain_curves.gain = gain.data();
  link.gain_curves.shift = shift.data();
  link.gain_curves.rows = 1;
  link.gain_curves.cols = shift.size();

  Solved out;
  out.nz = static_cast<std::size_t>(power_profile::span_samples(kLs_km, kDeltaz));
  out.R.resize(out.nz * (kChannels + pumps + 1));
  out.coeffs.resize(kChannels * kPlanes);
  double* profiles[1] = {out.R.data()};
  const bool diverged =
      power_profile::compute_power_profiles(link, &out.nz, 1, profiles, out.coeffs.data()).has_value();
  EXPECT_FALSE(diverged);
  return out;
}

struct Case {
  const char* name;
  double pump_scale;  // 0: no pumps; else the example's pump powers times this
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class XciAgainstGn : public ::testing::TestWithParam<Case> {};

TEST_P(XciAgainstGn, AgreesWithTheGnIntegralOnEveryChannel) {
  const Case& c = GetParam();
  const Solved link = solve_link(c.pump_scale);
  if (c.pump_scale > 0.0) {
    // A moderate on-off gain, so that the profile differs markedly from the
    // unpumped one (middle channel, at the span end).
    const Solved bare = solve_link(0.0);
    const std::size_t mid = (kChannels / 2) * link.nz + link.nz - 1;
    const double on_off_dB = 10.0 * std::log10(link.R[mid] / bare.R[mid]);
    std::printf("[ %s ] on-off gain of the middle channel: %.2f dB\n", c.name, on_off_dB);
    EXPECT_GT(on_off_dB, 4.0);
    EXPECT_LT(on_off_dB, 10.0);
  }

  std::vector<double> f(kChannels), rate(kChannels, kRate), P_signal(2 * kChannels, kLaunch_W);
  for (std::size_t i = 0; i < kChannels; ++i) f[i] = channel_frequency(i);

  // The closed form.
  nli::XciFields xf;
  xf.Nspan = 1;
  xf.Nch = kChannels;
  xf.c = kC;
  xf.freq_beta = kFreqBeta;
  xf.Ls_km = &kLs_km;
  xf.center_signal = f.data();
  xf.CH_BR = rate.data();
  xf.P_signal_W = P_signal.data();
  xf.beta2_ps_2_per_km = &kBeta2;
  xf.beta3_ps_3_per_km = &kBeta3;
  xf.beta4_ps_4_per_km = &kBeta4;
  xf.n2 = &kN2;
  xf.NA = &kNA;
  xf.a_fiber = &kCoreRadius;
  xf.fitting_coeffi = link.coeffs.data();
  std::vector<double> accumulated(kChannels), per_span(kChannels);
  nli::compute_xci(xf, accumulated.data(), per_span.data());

  // The numerical GN integral over the same fitted profiles.
  const gn::Span span{kLs_km * 1000.0, kFreqBeta, kBeta2 * 1e-27, kBeta3 * 1e-39, kBeta4 * 1e-51};
  std::vector<gn::Channel> channels;
  std::vector<gn::Profile> profiles;
  std::vector<double> gamma;
  for (std::size_t i = 0; i < kChannels; ++i) {
    channels.push_back({f[i], rate[i], P_signal[2 * i]});
    std::vector<double> cm(kPlanes);
    for (std::size_t m = 0; m < kPlanes; ++m) cm[m] = link.coeffs[i + m * kChannels];
    profiles.push_back([cm](double z) {
      double y = 0.0;
      for (std::size_t m = kPlanes; m-- > 0;) y = y * z + cm[m];
      return y;
    });
    gamma.push_back(kTwoPi / kC * kN2 * f[i] / physics::effective_area(f[i], kC, physics::Fibre{kCoreRadius, kNA}));
  }
  // Converged far below the differences under test: with every quadrature
  // step halved (refine = 2) the five values moved by less than 1e-11
  // relative in both cases (measured once, 0.6 s against 3 s).
  const std::vector<double> numeric = gn::xci_span_power(span, channels, profiles, gamma);

  std::vector<double> dB(kChannels);
  std::string line;
  for (std::size_t i = 0; i < kChannels; ++i) {
    dB[i] = 10.0 * std::log10(accumulated[i] / numeric[i]);
    char entry[16];
    std::snprintf(entry, sizeof entry, " %+.4f", dB[i]);
    line += entry;
  }
  std::printf("[ %s ] closed form vs numeric XCI per channel (dB):%s\n", c.name, line.c_str());
  std::fflush(stdout);
  for (std::size_t i = 0; i < kChannels; ++i) {
    EXPECT_NEAR(dB[i], 0.0, 0.05) << "channel " << i;
    EXPECT_EQ(per_span[i], accumulated[i]) << "one span: nothing to carry";
  }
  // The comb is symmetric about the dispersion reference, so the closed
  // form's error must be too (measured within 0.0004 dB): dispersion taken
  // at the victim's or the interferer's frequency instead of the pair's
  // middle tilts it by about 0.01-0.04 dB across the comb.
  for (std::size_t i = 0; i < kChannels / 2; ++i)
    EXPECT_NEAR(dB[i], dB[kChannels - 1 - i], 0.005) << "channels " << i << " and " << kChannels - 1 - i;
}

INSTANTIATE_TEST_SUITE_P(FiveChannels80km, XciAgainstGn,
                         ::testing::Values(Case{"unpumped", 0.0}, Case{"counter-pumped", 0.75}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.pump_scale > 0.0 ? "CounterPumped" : "Unpumped");
                         });

}  // namespace
