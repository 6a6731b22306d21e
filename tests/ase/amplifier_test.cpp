#include "ase/amplifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// 6 * 10^0.3, mpmath at 40 digits (band ASE 3 * NF * B with NF_dB = 3, B = 2).
const double kSixTimesNF3dB = 11.97157388981327760811473238043721334;

// Span s = 1 of a 2-span link with five signals; h*nu = 1 and B = 2, so a
// channel's amplifier ASE is (Gband - 1) * NF * 2 * ratio.  Rows that belong
// to other spans hold decoys.  The signals need the gains
// (P_signal_W(2,j) / Psig_end(j)) * extra_loss(1,j) = (2, 4, 0.5, 0.75, 0.5).
struct FiveSignals {
  const std::size_t Ns = 5, Nspan = 2, s = 1;
  std::vector<double> P_signal_W{7, 7, 1, 7, 7, 1, 7, 7, 1, 7, 7, 1, 7, 7, 1};  // 3 x 5
  std::vector<double> extra_loss{9, 1, 9, 1, 9, 1, 9, 0.75, 9, 0.5};            // 2 x 5
  std::vector<double> NF_dB{20, 10, 20, 3, 20, 0, 20, 0, 20, 0};                // 2 x 5
  std::vector<double> Psig_end{0.5, 0.25, 2, 1, 1};
  std::vector<double> Aend{1e-6, 2e-6, 3e-6, 4e-6, 5e-6};
  std::vector<double> nu{1e3, 1e3, 1e3, 1e3, 1e3}, B{2, 2, 2, 2, 2};
  double h = 1e-3;

  void run(const std::vector<double>& bands, std::vector<double>& Pamp, std::vector<double>& PR) const {
    Pamp.assign(Ns, -1.0);
    PR.assign(Ns, -1.0);
    const ase::AmplifierChain chain{Ns,
                                    Nspan,
                                    P_signal_W.data(),
                                    extra_loss.data(),
                                    NF_dB.data(),
                                    bands.data(),
                                    static_cast<int>(bands.size()),
                                    nu.data(),
                                    B.data(),
                                    h};
    ase::amplifier_step(chain, s, ase::SpanEnd{Psig_end.data(), Aend.data()}, ase::SpanNoise{Pamp.data(), PR.data()});
  }
};

TEST(AmplifierStep, BandGainsRatiosAndNoise) {
  // By hand.  In a band the largest needed gain (at least 1) is the band gain
  // and its channel gets ratio 1; a band that needs no gain runs at 1 and adds
  // no ASE.  The Raman ASE leaves at Aend * P_signal_W(s+1) / Psig_end inside
  // a band and is 0 outside every band.
  const std::vector<double> raman_in_band{2e-6, 8e-6, 1.5e-6, 4e-6, 5e-6};
  struct Case {
    const char* what;
    std::vector<double> bands;
    std::vector<double> Pamp, PR;
  };
  const std::vector<Case> cases = {
      // Band 0: gain 4, ratios (0.5, 1, 0.125); band 1: gain 1, ratios (0.75, 0.5).
      {"two bands", {3, 2}, {30, kSixTimesNF3dB, 0.75, 0, 0}, raman_in_band},
      // Counts are truncated toward zero.
      {"fractional counts", {3.9, 2.5}, {30, kSixTimesNF3dB, 0.75, 0, 0}, raman_in_band},
      {"channels above the last band", {2}, {30, kSixTimesNF3dB, 0, 0, 0}, {2e-6, 8e-6, 0, 0, 0}},
      {"no band", {}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      // One band of gain 4 over every signal, ratios (0.5, 1, 0.125, 0.1875, 0.125).
      {"one band", {5}, {30, kSixTimesNF3dB, 0.75, 1.125, 0.75}, raman_in_band},
      {"band past the signals is clipped", {7}, {30, kSixTimesNF3dB, 0.75, 1.125, 0.75}, raman_in_band},
      {"empty band first", {0, 5}, {30, kSixTimesNF3dB, 0.75, 1.125, 0.75}, raman_in_band},
  };
  const FiveSignals link;
  for (const Case& c : cases) {
    std::vector<double> Pamp, PR;
    link.run(c.bands, Pamp, PR);
    for (std::size_t j = 0; j < 5; ++j) {
      EXPECT_NEAR(Pamp[j], c.Pamp[j], 1e-14 * std::fabs(c.Pamp[j]) + 1e-300) << c.what << ", channel " << j;
      EXPECT_NEAR(PR[j], c.PR[j], 1e-15 * std::fabs(c.PR[j]) + 1e-300) << c.what << ", channel " << j;
    }
  }
}

TEST(AmplifierStep, ASwitchedOffChannelIsTrimmedAndANaNGainNeverSetsTheBandGain) {
  // Channel 1 needs a gain of 2 in every case.  Channel 0 either has a target
  // of 0 W and nothing at the end (0/0): it needs no gain and is trimmed to
  // nothing; or it is dark at the span's start and added at its end (x/0):
  // it gets no gain and no noise, and its infinite gain must not become the
  // band's; or it reaches the amplifier as NaN: its NaN gain must not
  // become the band's.
  struct Case {
    const char* what;
    double start0, target0, end0;
    bool nan0;
  };
  for (const Case& c : {Case{"switched off", 1.0, 0.0, 0.0, false}, Case{"added at the end", 0.0, 1.0, 0.0, false},
                        Case{"NaN at the end", 1.0, 1.0, std::nan(""), true}}) {
    const double P_signal_W[] = {c.start0, c.target0, 1, 1};  // 2 x 2
    const double extra_loss[] = {1, 1}, NF_dB[] = {0, 0}, Psig_end[] = {c.end0, 0.5}, Aend[] = {1, 1};
    const double nu[] = {1, 1}, B[] = {1, 1}, bands[] = {2};
    double Pamp[2], PR[2];
    const ase::AmplifierChain chain{2, 1, P_signal_W, extra_loss, NF_dB, bands, 1, nu, B, 1.0};
    ase::amplifier_step(chain, 0, ase::SpanEnd{Psig_end, Aend}, ase::SpanNoise{Pamp, PR});
    if (c.nan0) {
      EXPECT_TRUE(std::isnan(Pamp[0])) << c.what;
      EXPECT_TRUE(std::isnan(PR[0])) << c.what;
    } else {
      EXPECT_EQ(Pamp[0], 0.0) << c.what;
      EXPECT_EQ(PR[0], 0.0) << c.what;
    }
    EXPECT_DOUBLE_EQ(Pamp[1], 1.0) << c.what;  // (2 - 1) * 1 * 1 * 1 * ratio 1
    EXPECT_DOUBLE_EQ(PR[1], 2.0) << c.what;
  }
}

TEST(AccumulateSpan, CarriesWithTheSignalGainOfEachSpan) {
  // The noise at the end of span s-1 follows the signal through span s, gain
  // P_signal_W(s+1) / P_signal_W(s).  Span s adds 10^s (Raman) and 2*10^s.
  // Channel 0, rows (1, 5, 2, 1): Raman 1, 1*2/5 + 10 = 10.4,
  // 10.4*1/2 + 100 = 105.2; amplifier 2, 20.8, 210.4.  Channel 1, rows
  // (3, 4, 7, 7): Raman 1, 1*7/4 + 10 = 11.75, 11.75*7/7 + 100 = 111.75;
  // amplifier 2, 23.5, 223.5.  (A carry by the last two rows, 1/1 and 7/7,
  // would give running sums instead.)
  const std::size_t Nspan = 3, Ns = 2;
  const double P_signal_W[] = {1, 5, 2, 1, 3, 4, 7, 7};
  std::vector<double> raman(Nspan * Ns, -1.0), amp(Nspan * Ns, -1.0);
  ase::AmplifierChain chain;
  chain.Ns = Ns;
  chain.Nspan = Nspan;
  chain.P_signal_W = P_signal_W;
  for (std::size_t s = 0; s < Nspan; ++s) {
    const double add = std::pow(10.0, static_cast<double>(s));
    double PR[] = {add, add}, Pamp[] = {2 * add, 2 * add};
    ase::accumulate_span(chain, s, ase::SpanNoise{Pamp, PR}, raman.data(), amp.data());
  }
  const double raman_expected[] = {1, 10.4, 105.2, 1, 11.75, 111.75};
  const double amp_expected[] = {2, 20.8, 210.4, 2, 23.5, 223.5};
  for (std::size_t k = 0; k < Nspan * Ns; ++k) {
    EXPECT_DOUBLE_EQ(raman[k], raman_expected[k]) << "span " << k % Nspan << ", channel " << k / Nspan;
    EXPECT_DOUBLE_EQ(amp[k], amp_expected[k]) << "span " << k % Nspan << ", channel " << k / Nspan;
  }

  // A single span never uses the carry, even when it would be infinite.
  const double one_span[] = {1, 0};
  double PR[] = {3}, Pamp[] = {4};
  double r = -1, a = -1;
  chain.Ns = 1;
  chain.Nspan = 1;
  chain.P_signal_W = one_span;
  ase::accumulate_span(chain, 0, ase::SpanNoise{Pamp, PR}, &r, &a);
  EXPECT_EQ(r, 3.0);
  EXPECT_EQ(a, 4.0);
}

}  // namespace
