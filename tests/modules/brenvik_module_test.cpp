// Brenvik through its entry point, with parameter structs built in C++.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "own_host.h"
#include "tests/support/link_fixture.h"
#include "tests/support/module_call.h"
#include "tests/support/synthetic_link.h"

namespace {

using own_host::Array;
using own_host::HostError;

const char* const kId = "Brenvik:invalidInput";

using fixture::call_error;
using fixture::synthetic_profile;

// The fixture link with a profile per span in SPPs_z.
Array link_with_profiles(const fixture::LinkShape& shape = fixture::LinkShape{}) {
  Array link = fixture::small_link(shape);
  fixture::add_synthetic_profiles(link.get(), shape);
  return link;
}

TEST(BrenvikEntry, NeedsExactlyOneArgument) {
  Array link = link_with_profiles();
  const std::vector<std::vector<const mxArray*>> cases = {{}, {link.get(), link.get()}};
  for (const auto& in : cases) {
    HostError e = call_error(2, in);
    EXPECT_EQ(e.id, "Brenvik:nrhs");
    EXPECT_EQ(e.message, "need a structure");
  }
}

TEST(BrenvikEntry, ProfilesThatAreNoCellGiveTheCellMessage) {
  // Raised before the rest of the struct is read: the broken NF_dB and Nspan
  // of the second case are never looked at.
  const std::vector<std::function<void(mxArray*)>> others = {
      [](mxArray*) {},
      [](mxArray* s) {
        own_host::remove_field(s, "NF_dB");
        own_host::set_field(s, "Nspan", own_host::scalar(-1));
      },
  };
  for (const auto& spoil : others) {
    Array link = link_with_profiles();
    own_host::set_field(link.get(), "SPPs_z", own_host::matrix(21, 6));
    spoil(link.get());
    const long before = own_host::live_arrays();
    HostError e = call_error(2, {link.get()});
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.message, " 'myCellField' is not cell\xEF\xBC\x81");
    EXPECT_EQ(own_host::live_arrays(), before);
  }
}

struct BadField {
  const char* what;
  std::function<void(mxArray*)> spoil;
  const char* message_part;
};

TEST(BrenvikEntry, NamesTheFieldThatIsWrongAndLeavesNothingAllocated) {
  using own_host::matrix;
  using own_host::row;
  using own_host::scalar;
  using own_host::set_field;
  const double nan = std::nan("");
  const fixture::LinkShape shape;
  auto cells = [](std::vector<mxArray*> items) { return own_host::cell_row(items); };
  const std::vector<BadField> cases = {
      {"missing constant", [](mxArray* s) { own_host::remove_field(s, "k_Boltz"); }, "'k_Boltz' is missing"},
      {"missing profiles", [](mxArray* s) { own_host::remove_field(s, "SPPs_z"); }, "'SPPs_z' is missing"},
      {"char temperature", [](mxArray* s) { set_field(s, "T_room", own_host::text("298")); },
       "'T_room' must be a real double"},
      {"empty constant", [](mxArray* s) { set_field(s, "h_Planck", matrix(0, 0)); }, "'h_Planck' must have at least 1"},
      {"zero step", [](mxArray* s) { set_field(s, "deltaz", scalar(0)); }, "'deltaz' must be a positive"},
      {"NaN step", [nan](mxArray* s) { set_field(s, "deltaz", scalar(nan)); }, "'deltaz' must be a positive"},
      {"negative span count", [](mxArray* s) { set_field(s, "Nspan", scalar(-1)); }, "'Nspan' must be a count"},
      {"NaN signal count", [nan](mxArray* s) { set_field(s, "Nch_signal", scalar(nan)); },
       "'Nch_signal' must be a count"},
      {"infinite pump count", [](mxArray* s) { set_field(s, "Nch_pump", scalar(INFINITY)); },
       "'Nch_pump' must be a count"},
      {"huge signal count", [](mxArray* s) { set_field(s, "Nch_signal", scalar(1e12)); },
       "'Nch_signal' must be a count"},
      {"short core radii", [](mxArray* s) { set_field(s, "a_fiber", row({4.1e-6})); },
       "'a_fiber' must have at least 2"},
      {"short reference frequencies", [](mxArray* s) { set_field(s, "freq_Raman", row({206e12})); },
       "'freq_Raman' must have at least 2"},
      {"complex signal loss", [](mxArray* s) { set_field(s, "alpha_signal", own_host::complex_matrix(2, 3)); },
       "'alpha_signal' must be a real double"},
      {"short pump loss", [](mxArray* s) { set_field(s, "alpha_pump", matrix(1, 2)); },
       "'alpha_pump' must have at least 4"},
      {"short bandwidths",
       [](mxArray* s) {
         set_field(s, "CH_BR", row({64e9, 64e9}));
       },
       "'CH_BR' must have at least 3"},
      {"short pump frequencies", [](mxArray* s) { set_field(s, "freq_pump_Hz", row({205e12})); },
       "'freq_pump_Hz' must have at least 2"},
      {"short target powers", [](mxArray* s) { set_field(s, "P_signal_W", matrix(2, 3)); },
       "'P_signal_W' must have at least 9"},
      {"target powers as a column", [](mxArray* s) { set_field(s, "P_signal_W", matrix(9, 1)); },
       "'P_signal_W' must have one column per channel"},
      {"short extra loss", [](mxArray* s) { set_field(s, "extra_loss", matrix(2, 2)); },
       "'extra_loss' must have at least 6"},
      {"short noise figures", [](mxArray* s) { set_field(s, "NF_dB", matrix(1, 3)); }, "'NF_dB' must have at least 6"},
      {"gain curve shapes differ", [](mxArray* s) { set_field(s, "C_R", matrix(2, 13)); },
       "'C_R' and 'freq_C_R' must have the same"},
      {"too few gain rows",
       [](mxArray* s) {
         set_field(s, "C_R", matrix(1, 14));
         set_field(s, "freq_C_R", matrix(1, 14));
       },
       "at least Nspan = 2 rows"},
      {"empty gain curve",
       [](mxArray* s) {
         set_field(s, "C_R", matrix(2, 0));
         set_field(s, "freq_C_R", matrix(2, 0));
       },
       "at least one gain-curve sample"},
      {"negative band count", [](mxArray* s) { set_field(s, "Nband", scalar(-1)); }, "'Nband' must be a count"},
      {"fewer bands than Nband", [](mxArray* s) { set_field(s, "Nband", scalar(2)); },
       "'Nch_per_band' must have at least 2"},
      {"negative channels in a band",
       [](mxArray* s) {
         set_field(s, "Nband", scalar(2));
         set_field(s, "Nch_per_band", row({-1, 3}));
       },
       "'Nch_per_band' must hold non-negative, finite channel counts; Nch_per_band(1) is -1"},
      {"NaN channels in a band", [nan](mxArray* s) { set_field(s, "Nch_per_band", row({nan})); },
       "'Nch_per_band' must hold non-negative"},
      {"bands beyond the signals",
       [](mxArray* s) {
         set_field(s, "Nband", scalar(2));
         set_field(s, "Nch_per_band", row({2, 2.5}));
       },
       "'Nch_per_band' puts 4 channels into bands; there are only Nch_signal = 3"},
      {"too few profiles", [=](mxArray* s) { set_field(s, "SPPs_z", cells({synthetic_profile(shape)})); },
       "at least Nspan = 2 cells; it has 1"},
      {"a profile left from a longer link",
       [=](mxArray* s) {
         set_field(s, "SPPs_z",
                   cells({synthetic_profile(shape), synthetic_profile(shape), synthetic_profile(shape)}));
       },
       "must hold a profile per span, Nspan = 2 cells; it has 3."},
      {"char profile",
       [=](mxArray* s) {
         set_field(s, "SPPs_z", cells({synthetic_profile(shape), own_host::text("x")}));
       },
       "span 2 (SPPs_z{2}) is a char array"},
      {"complex profile",
       [=](mxArray* s) {
         set_field(s, "SPPs_z", cells({own_host::complex_matrix(21, 6), synthetic_profile(shape)}));
       },
       "span 1 (SPPs_z{1}) is complex"},
      {"profile without z column",
       [=](mxArray* s) {
         set_field(s, "SPPs_z", cells({synthetic_profile(shape), matrix(21, 5)}));
       },
       "must have Nch_signal + Nch_pump + 1 = 6 columns (channel powers, then z); it has 5"},
      {"profile without rows",
       [=](mxArray* s) {
         set_field(s, "SPPs_z", cells({matrix(0, 6), synthetic_profile(shape)}));
       },
       "span 1 (SPPs_z{1}) must have at least one row"},
      {"NaN in a profile",
       [=](mxArray* s) { mxGetPr(mxGetCell(mxGetField(s, 0, "SPPs_z"), 1))[7] = std::nan(""); },
       "span 2 (SPPs_z{2}) must hold non-negative, finite powers and finite positions; element (8, 1) is nan."},
      // Values no link has, one row per field and fault.
      {"NaN temperature", [nan](mxArray* s) { set_field(s, "T_room", scalar(nan)); },
       "'T_room' must hold non-negative, finite temperatures in K; T_room(1) is nan."},
      {"negative temperature", [](mxArray* s) { set_field(s, "T_room", scalar(-1)); }, "T_room(1) is -1"},
      {"NaN Boltzmann constant", [nan](mxArray* s) { set_field(s, "k_Boltz", scalar(nan)); }, "k_Boltz(1) is nan"},
      {"noise figure of -inf", [](mxArray* s) { fixture::set_element(s, "NF_dB", 2, -INFINITY); },
       "'NF_dB' must hold finite noise figures in dB; NF_dB(1, 2) is -inf."},
      {"no extra loss written as 0", [](mxArray* s) { fixture::set_element(s, "extra_loss", 0, 0.0); },
       "'extra_loss' must hold positive, finite linear loss ratios (1 = no loss); extra_loss(1, 1) is 0."},
      {"negative bandwidth", [](mxArray* s) { fixture::set_element(s, "CH_BR", 1, -64e9); }, "CH_BR(2) is -6.4e+10"},
      {"transposed noise figures", [](mxArray* s) { fixture::transpose_field(s, "NF_dB"); },
       "'NF_dB' must be Nspan x Nch_signal, 2 x 3; it is 3 x 2."},
  };
  for (const BadField& c : cases) {
    Array link = link_with_profiles();
    c.spoil(link.get());
    const long before = own_host::live_arrays();
    HostError e = call_error(2, {link.get()});
    EXPECT_EQ(e.id, kId) << c.what;
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << c.what << ": " << e.message;
    EXPECT_EQ(own_host::live_arrays(), before) << c.what;
  }
}

TEST(BrenvikEntry, RefusesAnArgumentThatIsNoStructAndLinksBeyondMemory) {
  Array number(own_host::scalar(1.0));
  HostError e = call_error(2, {number.get()});
  EXPECT_EQ(e.id, kId);
  EXPECT_NE(e.message.find("must be the parameter struct"), std::string::npos) << e.message;

  // 300000 pumps: the N x N matrices alone would need terabytes.
  fixture::LinkShape huge;
  huge.spans = 1;
  huge.pumps = 300000;
  huge.span_km = 0.0;  // a single-row profile per span
  Array link = link_with_profiles(huge);
  const long before = own_host::live_arrays();
  e = call_error(2, {link.get()});
  EXPECT_EQ(e.id, kId);
  EXPECT_NE(e.message.find("GB of memory"), std::string::npos) << e.message;
  EXPECT_EQ(own_host::live_arrays(), before);
}

TEST(Brenvik, AmplifierRestoresTheLaunchPowerAndNoiseAccumulates) {
  // The fixture's signals lose 2 dB over 10 km (the profiles above) and all
  // need the gain G = 10^0.2 back to 1 mW; one band, NF 5 dB, B = 64 GHz.
  // Amplifier ASE of span 0: 10^0.5 * h*nu * (10^0.2 - 1) * 64e9, mpmath at
  // 40 digits for nu = 193, 193.1, 193.2 THz.
  const double amp_span0[] = {1.513804803888796423631799954198270325985e-8,
                              1.514589158709464193799484824640860103356e-8,
                              1.515373513530131963967169695083449880727e-8};
  Array link = link_with_profiles();
  const long before = own_host::live_arrays();
  {
    own_host::Outputs out = own_host::call(2, {link.get()});
    ASSERT_EQ(out.slots.size(), 2u);
    for (std::size_t slot = 0; slot < 2; ++slot) {
      ASSERT_NE(out[slot], nullptr);
      EXPECT_EQ(mxGetM(out[slot]), 2u);
      EXPECT_EQ(mxGetN(out[slot]), 3u);
    }
    const std::vector<double> raman = own_host::values(out[0]), amp = own_host::values(out[1]);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(amp[0 + 2 * j], amp_span0[j], 1e-12 * amp_span0[j]) << j;
      // Equal spans and equal last rows of P_signal_W: span 1 adds the same again.
      EXPECT_NEAR(amp[1 + 2 * j], 2.0 * amp[0 + 2 * j], 1e-15 * amp[0 + 2 * j]) << j;
      EXPECT_GT(raman[0 + 2 * j], 0.0) << j;  // the pumps feed spontaneous Raman noise
      EXPECT_NEAR(raman[1 + 2 * j], 2.0 * raman[0 + 2 * j], 1e-15 * raman[0 + 2 * j]) << j;
    }
  }
  EXPECT_EQ(own_host::live_arrays(), before);
}

TEST(Brenvik, FewerOutputsFillOnlyTheFirstSlot) {
  Array link = link_with_profiles();
  std::vector<double> both;
  {
    own_host::Outputs out = own_host::call(2, {link.get()});
    both = own_host::values(out[0]);
  }
  const long before = own_host::live_arrays();
  for (int nlhs : {0, 1}) {
    {
      own_host::Outputs out = own_host::call(nlhs, {link.get()});
      ASSERT_EQ(out.slots.size(), 1u);
      ASSERT_NE(out[0], nullptr);
      EXPECT_EQ(own_host::values(out[0]), both) << nlhs;
    }
    EXPECT_EQ(own_host::live_arrays(), before) << nlhs;  // the second result was released
  }
}

TEST(Brenvik, NoSpansOrNoSignalsGiveEmptyOutputsOfTheRightShape) {
  struct Case {
    std::size_t spans, signals, rows, cols;
  };
  for (const Case c : {Case{0, 3, 0, 3}, Case{2, 0, 2, 0}}) {
    fixture::LinkShape shape;
    shape.spans = c.spans;
    shape.signals = c.signals;
    Array link = link_with_profiles(shape);
    own_host::Outputs out = own_host::call(2, {link.get()});
    for (std::size_t slot = 0; slot < 2; ++slot) {
      ASSERT_NE(out[slot], nullptr);
      EXPECT_EQ(mxGetM(out[slot]), c.rows) << c.spans << " spans, " << c.signals << " signals";
      EXPECT_EQ(mxGetN(out[slot]), c.cols) << c.spans << " spans, " << c.signals << " signals";
    }
  }
}

}  // namespace

namespace {

// Profiles whose z column no longer follows the grid 0, deltaz, 2 deltaz, ...
// (hand-edited or foreign data): the call must end, read no row outside the
// profile and report through its outputs or an error, never crash or hang.
TEST(BrenvikHazards, OddSampleGridsEndWithoutReadingOutsideTheProfile) {
  enum class Ase { none, some, not_finite, refused };  // distributed ASE of every signal
  struct Case {
    const char* what;
    double z_first, z_last;
    Ase expected;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"a grid that barely advances far from zero (the step cannot move z)", 1e6, 1e6 + 1e-10, Ase::none},
      {"a grid far beyond the profile's rows", 0.0, 1e9, Ase::some},
      // Positions that are no positions at all are refused with the element.
      {"a grid ending at infinity", 0.0, INFINITY, Ase::refused},
      {"a grid starting at minus infinity", -INFINITY, 1e4, Ase::refused},
      {"a NaN end", 0.0, nan, Ase::refused},
      {"a decreasing grid", 1e4, 0.0, Ase::none},
  };
  for (const Case& c : cases) {
    fixture::LinkShape shape;
    shape.spans = 1;
    Array link = link_with_profiles(shape);
    mxArray* profile = mxGetCell(mxGetField(link.get(), 0, "SPPs_z"), 0);
    const std::size_t rows = mxGetM(profile), N = mxGetN(profile) - 1;
    double* z = mxGetPr(profile) + N * rows;
    // Interior samples evenly spaced between the ends, or at the profile's own
    // spacing next to an end that is not finite (interpolating towards an
    // infinite end would make them infinite or NaN); the ends exactly as named.
    const double length = static_cast<double>(rows - 1) * shape.deltaz;
    const double lo = std::isfinite(c.z_first) ? c.z_first : c.z_last - length;
    const double hi = std::isfinite(c.z_last) ? c.z_last : lo + length;
    for (std::size_t j = 0; j < rows; ++j)
      z[j] = lo + (hi - lo) * static_cast<double>(j) / static_cast<double>(rows - 1);
    z[0] = c.z_first;
    z[rows - 1] = c.z_last;
    if (c.expected == Ase::refused) {
      const std::string message = call_error(2, {link.get()}).message;
      EXPECT_NE(message.find("SPPs_z{1}) must hold non-negative, finite powers and finite positions; element ("),
                std::string::npos)
          << c.what << ": " << message;
      continue;
    }
    own_host::Outputs out = own_host::call(2, {link.get()});
    ASSERT_EQ(mxGetNumberOfElements(out[0]), shape.signals) << c.what;
    for (double v : own_host::values(out[0])) {
      const bool as_expected = c.expected == Ase::none   ? v == 0.0
                               : c.expected == Ase::some ? v != 0.0
                                                         : !std::isfinite(v);
      EXPECT_TRUE(as_expected) << c.what << ": " << v;
    }
  }
}

// num_threads changes how the spans are shared out, never a bit of the
// result: 3 spans, not divisible by 2 or 7 threads.
TEST(Brenvik, ResultsAreTheSameForEveryThreadCount) {
  fixture::LinkShape shape;
  shape.spans = 3;
  auto outputs = [&](double threads) {
    Array link = link_with_profiles(shape);
    if (threads > 0) own_host::set_field(link.get(), "num_threads", own_host::scalar(threads));
    own_host::Outputs out = own_host::call(2, {link.get()});
    std::vector<double> all = own_host::values(out[0]), amp = own_host::values(out[1]);
    all.insert(all.end(), amp.begin(), amp.end());
    return all;
  };
  const std::vector<double> one = outputs(1);
  for (double threads : {2.0, 7.0, 0.0}) EXPECT_EQ(outputs(threads), one) << threads;
}

}  // namespace
