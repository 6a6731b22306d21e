// A small link for the self-channel interference core, shared by its tests.
#ifndef LINK_TOOLKIT_TEST_NLI_SCI_LINK_H
#define LINK_TOOLKIT_TEST_NLI_SCI_LINK_H

#include <vector>

#include "nli/sci_power.h"
#include "tests/nli/interference_link.h"

namespace nli_test {

// A link of up to 3 spans and 3 channels in which every input that the
// interference power combines differs: the used correction-factor
// coefficients, the powers of every span boundary, the attenuation of every
// span and channel, the profile of every span and channel, and the fibre of
// every span.  The dispersion changes sign from span to span, so the
// dispersion collected before span 2 is smaller than before span 1, and
// channel 1 sits on freq_beta.  Values copied into sci_reference.py.
struct SciLink : InterferenceArrays {
  static constexpr std::size_t kChannels = 3, kPlanes = 10;
  std::size_t spans;
  std::vector<double> ML, roll_off{0.1, 0.25, 0.05}, PHI{1.2, 0.9, 1.5}, alpha_signal;

  explicit SciLink(std::size_t n) : spans(n) {
    Ls_km = {12.0, 7.5, 9.25};
    center_signal = {193.1e12, 193.4e12, 194.05e12};
    CH_BR = {64e9, 32e9, 96e9};
    beta2 = {-21.7, 16.9, -4.3};
    beta3 = {0.14, -0.08, 0.12};
    beta4 = {2e-3, -1e-3, 5e-4};
    n2 = {2.6e-20, 2.3e-20, 2.9e-20};
    NA = {0.12, 0.14, 0.11};
    a_fiber = {4.1e-6, 3.0e-6, 4.5e-6};
    ML.resize(24);
    for (std::size_t k = 0; k < 24; ++k) ML[k] = 1e6 + 11.0 * static_cast<double>(k);  // must not be read
    const std::size_t used[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 23};
    const double value[] = {0.9, 0.11, 0.7, 0.13, 1.3, 0.17, 0.6, 0.023, 3.1, 0.45, 0.19, 1.7};
    for (std::size_t i = 0; i < 12; ++i) ML[used[i]] = value[i];

    const double power[4][kChannels] = {
        {1.0e-3, 2.0e-3, 0.5e-3}, {0.8e-3, 1.6e-3, 0.7e-3}, {1.3e-3, 2.5e-3, 0.45e-3}, {0.9e-3, 1.7e-3, 0.6e-3}};
    const double alpha[3][kChannels] = {
        {2.30e-5, 2.41e-5, 2.27e-5}, {2.52e-5, 2.36e-5, 2.44e-5}, {2.19e-5, 2.61e-5, 2.33e-5}};
    // Profile of span s, channel ch (z in m): coefficient m is base[m]*w^m.
    const double base[kPlanes] = {1.0,         -4.6e-5,    1.058e-9,    -1.6223e-14, 1.8657e-19,
                                  -1.7164e-24, 1.3159e-29, -8.6476e-35, 4.9724e-40,  -2.5414e-45};
    const double w[3][kChannels] = {{1.0, 0.93, 1.12}, {0.85, 1.07, 0.96}, {1.21, 0.9, 1.03}};

    const std::size_t S = spans, C = kChannels;
    P_signal_W.resize((S + 1) * C);
    alpha_signal.resize(S * C);
    fitting_coeffi.resize(S * C * kPlanes);
    for (std::size_t ch = 0; ch < C; ++ch) {
      for (std::size_t r = 0; r <= S; ++r) P_signal_W[r + ch * (S + 1)] = power[r][ch];
      for (std::size_t s = 0; s < S; ++s) {
        alpha_signal[s + ch * S] = alpha[s][ch];
        double wm = 1.0;
        for (std::size_t m = 0; m < kPlanes; ++m) {
          fitting_coeffi[s + ch * S + m * S * C] = base[m] * wm;
          wm = wm * w[s][ch];
        }
      }
    }
  }

  nli::SciFields fields() const {
    nli::SciFields f;
    point(f, spans, kChannels, 193.4e12);
    f.ML_factor = ML.data();
    f.roll_off = roll_off.data();
    f.PHI = PHI.data();
    f.alpha_signal = alpha_signal.data();
    return f;
  }

  std::vector<double> sci() const {
    std::vector<double> out(spans * kChannels, -1.0);
    nli::compute_sci(fields(), out.data());
    return out;
  }

  // Both outputs: the accumulated SCI and that of every shorter link.
  struct Outputs {
    std::vector<double> sci, sci_link;
  };
  Outputs both() const {
    Outputs out{std::vector<double>(spans * kChannels, -1.0), std::vector<double>(spans * kChannels, -1.0)};
    nli::compute_sci(fields(), out.sci.data(), out.sci_link.data());
    return out;
  }
};

}  // namespace nli_test

#endif
