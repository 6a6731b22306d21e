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

// Identical spans launched at equal powers: every span adds the same power x,
// and the final correction adds the same amount to every span of a channel:
// (H(n-1) + 1/n - 1) times the n equal si-terms t, i.e. 0 for one span,
// 0.5 * 2t = t for two and (1.5 + 1/3 - 1) * 3t = 2.5t for three.
TEST(Varnoth, AccumulatesEqualSpansAndAddsTheCorrectionToEveryRow) {
  auto run = [](std::size_t spans) {
    fixture::LinkShape shape;
    shape.spans = spans;
    Array link = link_with_fits(shape);
    return sci_of(link.get());
  };
  const std::vector<double> one = run(1), two = run(2), three = run(3);
  for (std::size_t ch = 0; ch < 3; ++ch) {
    const double x = one[ch];  // no correction with a single span
    const double t = two[0 + 2 * ch] - x;
    EXPECT_NEAR(two[1 + 2 * ch], 2 * x + t, 1e-12 * x);
    for (std::size_t s = 0; s < 3; ++s)
      EXPECT_NEAR(three[s + 3 * ch], static_cast<double>(s + 1) * x + 2.5 * t, 1e-12 * x) << s;
    EXPECT_NE(t, 0.0);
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

}  // namespace
