// Varnoth through its entry point, with parameter structs built in C++.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "own_host.h"
#include "tests/support/link_fixture.h"
#include "tests/support/module_call.h"

namespace {

using own_host::Array;
using own_host::HostError;

const char* const kId = "Varnoth_mex:invalidInput";

using fixture::link_with_fits;

std::vector<double> sci_of(const mxArray* link) {
  own_host::Outputs out = own_host::call(1, {link});
  return own_host::values(out[0]);
}

using fixture::call_error;

TEST(VarnothEntry, RefusesAnythingButOneStruct) {
  Array link = link_with_fits();
  Array number(own_host::scalar(3));
  for (const auto& in : std::vector<std::vector<const mxArray*>>{{}, {link.get(), link.get()}, {number.get()}}) {
    HostError e = call_error(1, in);
    EXPECT_EQ(e.id, kId);
    EXPECT_EQ(e.message, "Input must be a struct with fields.");
  }
}

TEST(VarnothEntry, NamesTheFieldThatIsWrongAndLeavesNothingAllocated) {
  using own_host::matrix;
  using own_host::row;
  using own_host::scalar;
  using own_host::set_field;
  struct Case {
    std::function<void(mxArray*)> spoil;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {[](mxArray* s) { own_host::remove_field(s, "n2"); }, "'n2' is missing"},
      {[](mxArray* s) { set_field(s, "ML_factor", row(std::vector<double>(23, 0.0))); },
       "'ML_factor' must have at least 24"},
      {[](mxArray* s) { set_field(s, "fitting_degree", scalar(3)); }, "'fitting_degree' must be 9"},
      // A longer polynomial than the closed form reads: its first ten
      // coefficients alone would describe another profile.
      {[](mxArray* s) {
         fixture::add_exponential_fits(s, 2, 3, 13);
         set_field(s, "fitting_degree", scalar(12));
       },
       "Field 'fitting_degree' must be 9: the interference integral reads the 10 coefficients of a degree-9 "
       "profile polynomial; it is 12."},
      // Fits whose shape disagrees with the counts: a channel or span removed
      // from the struct after Quellor ran, too few planes, the planes missing.
      {[](mxArray* s) { fixture::add_exponential_fits(s, 2, 4); },
       "x 10, as Quellor returns it for this struct; it is 2 x 4 x 10."},
      {[](mxArray* s) { fixture::add_exponential_fits(s, 2, 2); },
       "'fitting_coeffi' must be Nspan x Nch_signal x 10, 2 x 3 x 10,"},
      {[](mxArray* s) { fixture::add_exponential_fits(s, 3, 3); }, "it is 3 x 3 x 10."},
      {[](mxArray* s) { fixture::add_exponential_fits(s, 2, 3, 9); }, "it is 2 x 3 x 9."},
      {[](mxArray* s) { set_field(s, "fitting_coeffi", matrix(2, 3)); }, "it is 2 x 3."},
      {[](mxArray* s) { set_field(s, "fitting_coeffi", own_host::cell_row({})); }, "'fitting_coeffi' must be a real"},
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(2, 3)); }, "'P_signal_W' must have at least 9"},
      {[](mxArray* s) {
         set_field(s, "alpha_signal", row({1, 2}));
       },
       "'alpha_signal' must have at least 6"},
      {[](mxArray* s) { set_field(s, "beta3_ps_3_per_km", own_host::text("x")); },
       "'beta3_ps_3_per_km' must be a real"},
      {[](mxArray* s) { set_field(s, "Nspan", scalar(-2)); }, "'Nspan' must be a count"},
      {[](mxArray* s) { set_field(s, "Nch_signal", scalar(NAN)); }, "'Nch_signal' must be a count"},
      {[](mxArray* s) { set_field(s, "freq_beta", matrix(0, 1)); }, "'freq_beta' must have at least 1"},
      // A launch row too many used to be read as the matrix it is not.
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(4, 3)); },
       "'P_signal_W' must be (Nspan+1) x Nch_signal, 3 x 3; it is 4 x 3."},
      {[](mxArray* s) { fixture::set_element(s, "CH_BR", 0, -64e9); }, "'CH_BR' must hold positive, finite bandwidths"},
      {[](mxArray* s) { fixture::set_element(s, "n2", 1, NAN); }, "n2(2) is nan"},
      {[](mxArray* s) { fixture::set_element(s, "fitting_coeffi", 7, INFINITY); }, "fitting_coeffi(8) is inf"},
      {[](mxArray* s) { fixture::set_element(s, "ML_factor", 8, NAN); }, "ML_factor(9) is nan"},
  };
  for (const Case& c : cases) {
    Array link = link_with_fits();
    c.spoil(link.get());
    const long before = own_host::live_arrays();
    HostError e = call_error(1, {link.get()});
    EXPECT_EQ(e.id, kId);
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
    EXPECT_EQ(own_host::live_arrays(), before) << c.message_part;
  }
}

TEST(Varnoth, ShapesFollowTheCounts) {
  struct Case {
    std::size_t spans, signals;
  };
  for (Case c : {Case{0, 3}, Case{2, 0}, Case{3, 4}}) {
    fixture::LinkShape shape;
    shape.spans = c.spans;
    shape.signals = c.signals;
    Array link = link_with_fits(shape);
    own_host::Outputs out = own_host::call(1, {link.get()});
    EXPECT_EQ(mxGetM(out[0]), c.spans);
    EXPECT_EQ(mxGetN(out[0]), c.signals);
    for (double v : own_host::values(out[0])) EXPECT_TRUE(std::isfinite(v) && v > 0.0);
  }
}

// Identical spans (the neutral correction factor makes the dispersion
// collected before a span irrelevant): at equal powers every span adds the
// same power x, and a link of n spans adds (H(n-1) + 1/n - 1) times the n
// equal coherence terms t: 0 for one span, 0.5 * 2t = t for two and
// (1.5 + 1/3 - 1) * 3t = 2.5t for three, to every row.  With powers that
// differ at every span boundary, span k adds x and t times (P_k/P_ref)^3 at
// its start, and both follow the signal's gains from there: by P(s+1)/P_k to
// the end of span s.  x and t come from the one- and two-span links at P_ref.
TEST(Varnoth, SpansFollowTheSignalGainsAndShorterLinksGetTheirOwnBuildUp) {
  const double P_ref = 1e-3;
  auto run = [](std::size_t spans, const std::vector<double>& powers) {
    fixture::LinkShape shape;
    shape.spans = spans;
    Array link = link_with_fits(shape);
    if (!powers.empty()) own_host::set_field(link.get(), "P_signal_W", own_host::matrix(spans + 1, 3, powers));
    return own_host::call(2, {link.get()});
  };
  const std::vector<double> one = own_host::values(run(1, {})[0]), two = own_host::values(run(2, {})[0]);
  // (Nspan+1) x 3: every channel its own rows.
  const std::vector<double> P = {1e-3, 2e-3, 0.5e-3, 1.5e-3, 0.7e-3, 0.7e-3, 1.2e-3, 0.4e-3, 2.2e-3, 0.9e-3, 1.1e-3, 3e-3};
  const own_host::Outputs three = run(3, P);
  const std::vector<double> sci = own_host::values(three[0]), sci_link = own_host::values(three[1]);
  const double factor[] = {0.0, 0.5, 1.5 + 1.0 / 3.0 - 1.0};  // links of 1, 2, 3 spans
  for (std::size_t ch = 0; ch < 3; ++ch) {
    const double x = one[ch];  // no build-up with a single span
    const double t = two[0 + 2 * ch] - x;  // row 0: one span plus the two-span build-up
    EXPECT_NEAR(two[1 + 2 * ch], 2 * x + t, 1e-12 * x);
    ASSERT_GT(t, 0.0);
    const double* Pc = &P[4 * ch];
    double incoherent = 0.0;
    for (std::size_t s = 0; s < 3; ++s) {
      const double cube = std::pow(Pc[s] / P_ref, 3.0);
      incoherent = (incoherent + x * cube) * (Pc[s + 1] / Pc[s]);
      double build_up = 0.0, link_end = 0.0;
      for (std::size_t k = 0; k <= s; ++k) build_up += t * std::pow(Pc[k] / P_ref, 3.0) * Pc[s + 1] / Pc[k];
      for (std::size_t k = 0; k < 3; ++k) link_end += t * std::pow(Pc[k] / P_ref, 3.0) * Pc[3] / Pc[k];
      const double expected_link = incoherent + factor[s] * build_up;
      const double expected_sci = incoherent + factor[2] * link_end;
      EXPECT_NEAR(sci_link[s + 3 * ch], expected_link, 1e-12 * expected_link) << "span " << s << ", channel " << ch;
      EXPECT_NEAR(sci[s + 3 * ch], expected_sci, 1e-12 * expected_sci) << "span " << s << ", channel " << ch;
    }
  }
}

// Row s of the second output is what the link of the first s+1 spans gives as
// its last row, bit for bit, on a link whose spans all differ: lengths, fibre,
// dispersion, attenuation, profiles, powers, and a correction factor that
// reads the dispersion collected before each span.
TEST(Varnoth, SecondOutputIsTheLastRowOfEveryShorterLinkBitForBit) {
  const std::size_t kSpans = 4, kSignals = 3;
  auto first_spans = [&](std::size_t n) {
    fixture::LinkShape shape;
    shape.spans = n;
    Array link = link_with_fits(shape);
    mxArray* p = link.get();
    auto first = [n](std::initializer_list<double> v) { return std::vector<double>(v.begin(), v.begin() + n); };
    own_host::set_field(p, "Ls_km", own_host::row(first({10.0, 7.5, 12.0, 9.0})));
    own_host::set_field(p, "beta2_ps_2_per_km", own_host::row(first({-21.7, 16.9, -4.3, -20.0})));
    own_host::set_field(p, "beta3_ps_3_per_km", own_host::row(first({0.14, -0.08, 0.12, 0.1})));
    own_host::set_field(p, "n2", own_host::row(first({2.6e-20, 2.3e-20, 2.9e-20, 2.5e-20})));
    own_host::set_field(p, "NA", own_host::row(first({0.12, 0.14, 0.11, 0.13})));
    own_host::set_field(p, "a_fiber", own_host::row(first({4.1e-6, 3.0e-6, 4.5e-6, 4.0e-6})));
    std::vector<double> ml(24, 0.0);
    for (std::size_t k : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 23}) ml[k] = 0.1 + 0.05 * static_cast<double>(k);
    own_host::set_field(p, "ML_factor", own_host::row(ml));
    std::vector<double> power((n + 1) * kSignals), alpha(n * kSignals);
    for (std::size_t ch = 0; ch < kSignals; ++ch) {
      for (std::size_t r = 0; r <= n; ++r)
        power[r + ch * (n + 1)] = 1e-3 * (1.0 + 0.3 * static_cast<double>((r * 7 + ch * 3) % 5));
      for (std::size_t s = 0; s < n; ++s)
        alpha[s + ch * n] = 2.3e-5 * (1.0 + 0.04 * static_cast<double>(s + 2 * ch));
    }
    own_host::set_field(p, "P_signal_W", own_host::matrix(n + 1, kSignals, power));
    own_host::set_field(p, "alpha_signal", own_host::matrix(n, kSignals, alpha));
    double* c = mxGetPr(mxGetField(p, 0, "fitting_coeffi"));
    for (std::size_t s = 0; s < n; ++s)
      for (std::size_t ch = 0; ch < kSignals; ++ch) {
        const double w = 0.9 + 0.03 * static_cast<double>(s * kSignals + ch);  // decay of (s, ch)
        double wm = 1.0;
        for (std::size_t m = 0; m < 10; ++m, wm *= w) c[s + ch * n + m * n * kSignals] *= wm;
      }
    return link;
  };
  Array whole = first_spans(kSpans);
  const own_host::Outputs out = own_host::call(2, {whole.get()});
  ASSERT_EQ(mxGetM(out[1]), kSpans);
  ASSERT_EQ(mxGetN(out[1]), kSignals);
  const std::vector<double> sci = own_host::values(out[0]), sci_link = own_host::values(out[1]);
  EXPECT_EQ(own_host::values(own_host::call(1, {whole.get()})[0]), sci) << "one output or two, the same sci";
  for (std::size_t n = 1; n <= kSpans; ++n) {
    Array shorter = first_spans(n);
    const std::vector<double> last = own_host::values(own_host::call(1, {shorter.get()})[0]);
    for (std::size_t ch = 0; ch < kSignals; ++ch) {
      EXPECT_EQ(sci_link[(n - 1) + ch * kSpans], last[(n - 1) + ch * n]) << n << " spans, channel " << ch;
      EXPECT_TRUE(std::isfinite(last[(n - 1) + ch * n]) && last[(n - 1) + ch * n] > 0.0);
    }
  }
}

TEST(Varnoth, DependsOnTheDispersionOnlyThroughItsMagnitude) {
  Array link = link_with_fits();
  const std::vector<double> base = sci_of(link.get());
  for (const char* name : {"beta2_ps_2_per_km", "beta3_ps_3_per_km", "beta4_ps_4_per_km"}) {
    std::vector<double> v = own_host::values(mxGetField(link.get(), 0, name));
    for (double& x : v) x = -x;
    own_host::set_field(link.get(), name, own_host::row(v));
  }
  const std::vector<double> flipped = sci_of(link.get());
  ASSERT_EQ(flipped.size(), base.size());
  for (std::size_t i = 0; i < base.size(); ++i) EXPECT_NEAR(flipped[i], base[i], 1e-13 * base[i]);
}

// A span of length 0 adds no interference of its own, and its sine-integral
// term takes the limit instead of 0/0, so no result of the channel is NaN.
TEST(Varnoth, ASpanOfLengthZeroKeepsEveryResultFinite) {
  Array link = link_with_fits();
  own_host::set_field(link.get(), "Ls_km", own_host::row({10, 0}));
  for (double v : sci_of(link.get())) EXPECT_TRUE(std::isfinite(v)) << v;
}

// The coherent term's 1/α stands for twice the asymptotic effective length of
// the power profile, which can never exceed twice the span length: every
// α below 1/(2L), 0 included, gives the lossless limit, finite and the same
// bits, and the result is continuous where the limit takes over.
TEST(Varnoth, ALosslessFibreGivesTheFiniteLimitOfALowLossOne) {
  fixture::LinkShape shape;
  shape.span_km = 80.0;  // 2αL = 3.7 at 0.2 dB/km: the loss itself counts
  Array link = link_with_fits(shape);
  const double edge = 0.5 / (1000.0 * shape.span_km);
  auto sci_at = [&](double alpha) {
    own_host::set_field(link.get(), "alpha_signal", own_host::matrix(2, 3, std::vector<double>(6, alpha)));
    return sci_of(link.get());
  };
  const std::vector<double> lossless = sci_at(0.0), low = sci_at(edge * 0.25), lossy = sci_at(edge * 8.0);
  for (double v : lossless) EXPECT_TRUE(std::isfinite(v) && v > 0.0) << v;
  EXPECT_EQ(sci_at(1e-300), lossless);
  EXPECT_EQ(low, lossless);
  // More loss, a shorter effective length, less coherent build-up.
  for (std::size_t k = 0; k < lossless.size(); ++k) EXPECT_LT(lossy[k], lossless[k]) << k;
  const std::vector<double> below = sci_at(edge * (1.0 - 1e-9)), above = sci_at(edge * (1.0 + 1e-9));
  for (std::size_t k = 0; k < lossless.size(); ++k) EXPECT_NEAR(above[k], below[k], 1e-8 * below[k]) << k;
}

// A channel launched dark in every span collects no interference (not the
// NaN of 0/0), and leaves the others as they were.
TEST(Varnoth, ADarkChannelCollectsNoInterference) {
  Array link = link_with_fits();
  const std::vector<double> lit = sci_of(link.get());
  std::vector<double> P = own_host::values(mxGetField(link.get(), 0, "P_signal_W"));
  for (std::size_t r = 0; r < 3; ++r) P[r + 1 * 3] = 0.0;
  own_host::set_field(link.get(), "P_signal_W", own_host::matrix(3, 3, P));
  const std::vector<double> dark = sci_of(link.get());
  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_EQ(dark[s + 1 * 2], 0.0) << s;
    EXPECT_EQ(dark[s + 0 * 2], lit[s + 0 * 2]) << s;
    EXPECT_EQ(dark[s + 2 * 2], lit[s + 2 * 2]) << s;
  }
}

// 'egn' refuses a fitted correction factor, which belongs to the 'gn' closed
// form, and takes the neutral one; nli_model 'gn' is the closed form, bit for
// bit as without the field.
TEST(VarnothEgn, RefusesAFittedCorrectionFactorAndLeavesGnAsItWas) {
  Array link = link_with_fits();
  const std::vector<double> gn = sci_of(link.get());
  own_host::set_field(link.get(), "nli_model", own_host::text("gn"));
  EXPECT_EQ(sci_of(link.get()), gn);

  own_host::set_field(link.get(), "nli_model", own_host::text("egn"));
  const std::vector<double> egn = sci_of(link.get());
  ASSERT_EQ(egn.size(), gn.size());
  for (std::size_t k = 0; k < egn.size(); ++k) EXPECT_GT(egn[k], 0.0);

  for (int entry : {8, 9, 11, 22}) {  // the entries that move the factor off 1
    std::vector<double> ml(24, 0.0);
    ml[8] = 1.0;
    ml[entry] += 0.5;
    own_host::set_field(link.get(), "ML_factor", own_host::row(ml));
    HostError e = call_error(1, {link.get()});
    EXPECT_EQ(e.id, kId);
    EXPECT_EQ(e.message,
              "Field 'ML_factor' must be the neutral factor (zeros with ML_factor(9) = 1) when nli_model is 'egn': "
              "the fitted correction factor belongs to the 'gn' closed form.")
        << entry;
  }
  // Entries that leave the factor at 1 are accepted.
  std::vector<double> ml(24, 0.0);
  ml[8] = 1.0;
  ml[10] = 3.0;
  own_host::set_field(link.get(), "ML_factor", own_host::row(ml));
  EXPECT_EQ(sci_of(link.get()), egn);
}

TEST(VarnothEgn, SameForEveryThreadCount) {
  fixture::LinkShape shape;
  shape.spans = 2;
  shape.signals = 3;
  auto sci = [&](double threads) {
    Array link = link_with_fits(shape);
    own_host::set_field(link.get(), "nli_model", own_host::text("egn"));
    own_host::set_field(link.get(), "format_Phi", own_host::row({1.0, 0.68, 0.0}));
    own_host::set_field(link.get(), "num_threads", own_host::scalar(threads));
    return sci_of(link.get());
  };
  const std::vector<double> one = sci(1);
  EXPECT_EQ(sci(2), one);
  EXPECT_EQ(sci(3), one);
}

// A link whose 'egn' build-up would run for hours is refused before any work:
// 3000 channels x 200 spans, each channel's integral up to 1.3e5 nodes of a
// profile transform per span.
TEST(VarnothEgn, RefusesALinkTooLargeForTheModelAtOnce) {
  fixture::LinkShape shape;
  shape.spans = 200;
  shape.signals = 3000;
  shape.pumps = 1;
  shape.span_km = 0.5;
  Array link = link_with_fits(shape);
  own_host::set_field(link.get(), "nli_model", own_host::text("egn"));
  const long before = own_host::live_arrays();
  HostError e = fixture::call_error(2, {link.get()});
  EXPECT_EQ(e.id, kId);
  EXPECT_NE(e.message.find("This link (200 spans x 3000 channels with nli_model 'egn') would take about"),
            std::string::npos)
      << e.message;
  EXPECT_EQ(own_host::live_arrays(), before);
}

}  // namespace
