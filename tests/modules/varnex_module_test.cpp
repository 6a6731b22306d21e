// Varnex through its entry point, with parameter structs built in C++.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "own_host.h"
#include "tests/support/link_fixture.h"
#include "tests/support/module_call.h"

namespace {

using fixture::call_error;
using own_host::Array;
using own_host::HostError;

const char* const kId = "Varnex:invalidInput";

using fixture::link_with_fits;

TEST(VarnexEntry, RefusesAnythingButOneStruct) {
  Array link = link_with_fits();
  Array number(own_host::scalar(3));
  for (const auto& in : std::vector<std::vector<const mxArray*>>{{}, {link.get(), link.get()}, {number.get()}}) {
    HostError e = call_error(1, in);
    EXPECT_EQ(e.id, kId);
    EXPECT_EQ(e.message, "Input must be the parameter struct returned by Quellor.");
  }
}

TEST(VarnexEntry, NamesTheFieldThatIsWrongAndLeavesNothingAllocated) {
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
      {[](mxArray* s) { set_field(s, "fitting_degree", scalar(8)); }, "'fitting_degree' must be 9"},
      {[](mxArray* s) { fixture::add_exponential_fits(s, 2, 2); }, "'fitting_coeffi' must be Nspan x Nch_signal"},
      {[](mxArray* s) { set_field(s, "CH_BR", row({64e9})); }, "'CH_BR' must have at least 3"},
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(1, 9)); }, "'P_signal_W' must have one column"},
      {[](mxArray* s) {
         set_field(s, "Ls_km", row({10, -1}));
       },
       "Ls_km(2) is -1"},
      {[](mxArray* s) { set_field(s, "freq_beta", own_host::text("x")); }, "'freq_beta' must be a real"},
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(4, 3)); },
       "'P_signal_W' must be (Nspan+1) x Nch_signal, 3 x 3; it is 4 x 3."},
      {[](mxArray* s) { fixture::set_element(s, "P_signal_W", 4, -1e-3); }, "P_signal_W(2, 2) is -0.001"},
      {[](mxArray* s) { set_field(s, "beta2_ps_2_per_km", matrix(2, 2)); },
       "'beta2_ps_2_per_km' must hold 2 values (one per span, Nspan) as a row or a column; it is 2 x 2."},
      {[](mxArray* s) { fixture::set_element(s, "beta3_ps_3_per_km", 0, NAN); }, "beta3_ps_3_per_km(1) is nan"},
  };
  for (const Case& c : cases) {
    Array link = link_with_fits();
    c.spoil(link.get());
    const long before = own_host::live_arrays();
    HostError e = call_error(2, {link.get()});
    EXPECT_EQ(e.id, kId);
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
    EXPECT_EQ(own_host::live_arrays(), before) << c.message_part;
  }
}

// Shapes follow the counts; a lone channel has no other channel to suffer
// from; the second output holds each span's own share, which the first sums
// up when every span is launched at the same powers.
TEST(Varnex, ReturnsAccumulatedAndPerSpanInterference) {
  struct Case {
    std::size_t spans, signals;
  };
  for (Case c : {Case{0, 3}, Case{2, 0}, Case{3, 1}, Case{3, 4}}) {
    fixture::LinkShape shape;
    shape.spans = c.spans;
    shape.signals = c.signals;
    Array link = link_with_fits(shape);
    own_host::Outputs out = own_host::call(2, {link.get()});
    ASSERT_EQ(mxGetM(out[0]), c.spans);
    ASSERT_EQ(mxGetN(out[0]), c.signals);
    ASSERT_EQ(mxGetM(out[1]), c.spans);
    ASSERT_EQ(mxGetN(out[1]), c.signals);
    const std::vector<double> acc = own_host::values(out[0]), span = own_host::values(out[1]);
    for (std::size_t ch = 0; ch < c.signals; ++ch) {
      double sum = 0.0;
      for (std::size_t s = 0; s < c.spans; ++s) {
        const std::size_t at = s + ch * c.spans;
        sum += span[at];
        EXPECT_NEAR(acc[at], sum, 1e-14 * sum);
        if (c.signals == 1)
          EXPECT_EQ(span[at], 0.0);
        else
          EXPECT_GT(span[at], 0.0);
      }
    }
  }
}

// num_threads changes how the pairs are shared out, never a bit of the
// result.
TEST(Varnex, ResultsAreTheSameForEveryThreadCount) {
  fixture::LinkShape shape;
  shape.spans = 3;
  shape.signals = 5;
  auto outputs = [&](double threads) {
    Array link = link_with_fits(shape);
    if (threads > 0) own_host::set_field(link.get(), "num_threads", own_host::scalar(threads));
    own_host::Outputs out = own_host::call(2, {link.get()});
    std::vector<double> all = own_host::values(out[0]), span = own_host::values(out[1]);
    all.insert(all.end(), span.begin(), span.end());
    return all;
  };
  const std::vector<double> one = outputs(1);
  for (double threads : {2.0, 7.0, 0.0}) EXPECT_EQ(outputs(threads), one) << threads;
}

// The 'egn' model's fields: the model's name, and Φ of every signal.
TEST(VarnexEgn, RefusesAModelItDoesNotKnowAndAFormatParameterAboveOne) {
  using own_host::row;
  using own_host::set_field;
  using own_host::text;
  struct Case {
    std::function<void(mxArray*)> spoil;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {[](mxArray* s) { set_field(s, "nli_model", text("EGN")); }, "Field 'nli_model' must be 'gn' or 'egn'; it is 'EGN'."},
      {[](mxArray* s) { set_field(s, "nli_model", own_host::scalar(1)); },
       "Field 'nli_model' must be a char array, 'gn' or 'egn'; it is"},
      {[](mxArray* s) {
         set_field(s, "nli_model", text("egn"));
         set_field(s, "format_Phi", row({0.68, 1.5, 0.0}));
       },
       "'format_Phi' must hold Φ = 2 − E|x|⁴/(E|x|²)² of every signal, a finite value of at most 1 (QPSK 1, 16QAM "
       "0.68, 64QAM 0.619, Gaussian 0); element 2 is 1.5."},
      {[](mxArray* s) {
         set_field(s, "nli_model", text("egn"));
         set_field(s, "format_Phi", row({0.68, 1.0}));
       },
       "'format_Phi' must have at least 3"},
  };
  for (const Case& c : cases) {
    Array link = link_with_fits();
    c.spoil(link.get());
    const long before = own_host::live_arrays();
    HostError e = call_error(2, {link.get()});
    EXPECT_EQ(e.id, kId);
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
    EXPECT_EQ(own_host::live_arrays(), before) << c.message_part;
  }
}

// 'egn' shares its pairs out over the threads like 'gn', never a bit of the
// result; an ideal gain at the link end scales the last row by its own factor
// and nothing else (the noise follows the signal).
TEST(VarnexEgn, SameForEveryThreadCountAndFollowsTheSignalsGain) {
  fixture::LinkShape shape;
  shape.spans = 2;
  shape.signals = 4;
  auto outputs = [&](double threads, double end_gain) {
    Array link = link_with_fits(shape);
    own_host::set_field(link.get(), "nli_model", own_host::text("egn"));
    own_host::set_field(link.get(), "format_Phi", own_host::row({0.68, 1.0, 0.0, 0.619}));
    own_host::set_field(link.get(), "num_threads", own_host::scalar(threads));
    mxArray* P = mxGetField(link.get(), 0, "P_signal_W");
    for (std::size_t ch = 0; ch < shape.signals; ++ch) mxGetPr(P)[shape.spans + ch * (shape.spans + 1)] *= end_gain;
    own_host::Outputs out = own_host::call(2, {link.get()});
    return own_host::values(out[0]);
  };
  const std::vector<double> one = outputs(1, 1.0);
  EXPECT_EQ(outputs(2, 1.0), one);
  EXPECT_EQ(outputs(3, 1.0), one);
  const std::vector<double> doubled = outputs(1, 2.0);
  for (std::size_t ch = 0; ch < shape.signals; ++ch) {
    EXPECT_GT(one[ch * shape.spans], 0.0);
    EXPECT_EQ(doubled[ch * shape.spans], one[ch * shape.spans]);
    EXPECT_EQ(doubled[1 + ch * shape.spans], 2.0 * one[1 + ch * shape.spans]);
  }
}

// A victim dark at the start of span 2 holds nothing there and starts
// afresh in span 3: its row 3 no longer depends on span 1 at all (here: an
// interferer's fit there, which the incoherent sum and the coherent
// correction would otherwise carry).
TEST(VarnexEgn, ADarkVictimStartsAfreshAfterTheDarkSpan) {
  fixture::LinkShape shape;
  shape.spans = 3;
  shape.signals = 3;
  auto rows = [&](bool dark, double tweak) {
    Array link = link_with_fits(shape);
    own_host::set_field(link.get(), "nli_model", own_host::text("egn"));
    own_host::set_field(link.get(), "format_Phi", own_host::row({1.0, 1.0, 1.0}));
    double* P = mxGetPr(mxGetField(link.get(), 0, "P_signal_W"));
    if (dark) P[1 + 1 * 4] = 0.0;  // channel 2 at the start of span 2
    double* fits = mxGetPr(mxGetField(link.get(), 0, "fitting_coeffi"));
    fits[0 + 0 * 3 + 1 * 9] *= tweak;  // interferer 1, span 1, z^1
    own_host::Outputs out = own_host::call(1, {link.get()});
    return own_host::values(out[0]);
  };
  const std::vector<double> dark = rows(true, 1.0), dark_other_fit = rows(true, 1.3);
  const std::vector<double> lit = rows(false, 1.0), lit_other_fit = rows(false, 1.3);
  const std::size_t row2 = 1 + 1 * 3, row3 = 2 + 1 * 3;
  EXPECT_EQ(dark[row2], 0.0);
  EXPECT_GT(dark[row3], 0.0);
  EXPECT_NE(lit_other_fit[row3], lit[row3]);
  EXPECT_EQ(dark_other_fit[row3], dark[row3]);
}

// A link whose 'egn' pairs would run for hours is refused before any work,
// by the same size check as the other modules. 1000 channels x 80 spans: 8e7
// pair-spans of up to 1.2e4 table reads each.
TEST(VarnexEgn, RefusesALinkTooLargeForTheModelAtOnce) {
  fixture::LinkShape shape;
  shape.spans = 80;
  shape.signals = 1000;
  shape.span_km = 1.0;
  Array link = link_with_fits(shape);
  own_host::set_field(link.get(), "nli_model", own_host::text("egn"));
  const long before = own_host::live_arrays();
  HostError e = call_error(2, {link.get()});
  EXPECT_EQ(e.id, kId);
  EXPECT_NE(e.message.find("This link (80 spans x 1000 channels with nli_model 'egn') would take about"),
            std::string::npos)
      << e.message;
  EXPECT_EQ(own_host::live_arrays(), before);
}

}  // namespace
