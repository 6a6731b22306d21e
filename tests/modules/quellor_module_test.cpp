// Quellor through its entry point, with parameter structs built in C++.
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

const char* const kId = "Quellor_mex:InvalidInput";

using fixture::call_error;

const mxArray* field(const mxArray* s, const char* name) {
  const mxArray* f = mxGetField(s, 0, name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

TEST(QuellorEntry, RefusesAnythingButOneStruct) {
  Array link = fixture::small_link();
  Array number(own_host::scalar(1.0));
  Array text(own_host::text("link"));
  const std::vector<std::vector<const mxArray*>> cases = {{}, {link.get(), link.get()}, {number.get()}, {text.get()}};
  for (const auto& in : cases) {
    HostError e = call_error(1, in);
    EXPECT_EQ(e.id, kId);
    EXPECT_EQ(e.message, "Input must be a struct.");
  }
}

struct BadField {
  const char* what;
  std::function<void(mxArray*)> spoil;
  const char* message_part;
};

TEST(QuellorEntry, NamesTheFieldThatIsWrongAndLeavesNothingAllocated) {
  using own_host::matrix;
  using own_host::row;
  using own_host::scalar;
  using own_host::set_field;
  const double nan = std::nan("");
  const std::vector<BadField> cases = {
      {"missing deltaz", [](mxArray* s) { own_host::remove_field(s, "deltaz"); }, "'deltaz' is missing"},
      {"char count", [](mxArray* s) { set_field(s, "Nspan", own_host::text("2")); }, "'Nspan' must be a real double"},
      {"complex powers", [](mxArray* s) { set_field(s, "P_signal_W", own_host::complex_matrix(3, 3)); },
       "'P_signal_W' must be a real double"},
      {"cell gain", [](mxArray* s) { set_field(s, "C_R", own_host::cell_row({})); }, "'C_R' must be a real double"},
      {"empty scalar", [](mxArray* s) { set_field(s, "c", matrix(0, 0)); }, "'c' must have at least 1 elements"},
      {"short powers", [](mxArray* s) { set_field(s, "P_signal_W", matrix(2, 3)); },
       "'P_signal_W' must have at least 9"},
      {"short pump loss", [](mxArray* s) { set_field(s, "alpha_pump", matrix(1, 2)); },
       "'alpha_pump' must have at least 4"},
      {"short span lengths", [](mxArray* s) { set_field(s, "Ls_km", row({10})); }, "'Ls_km' must have at least 2"},
      {"short directions", [](mxArray* s) { set_field(s, "direction_pump", row({-1})); }, "'direction_pump'"},
      {"negative count", [](mxArray* s) { set_field(s, "Nspan", scalar(-1)); }, "'Nspan' must be a count"},
      {"NaN count", [nan](mxArray* s) { set_field(s, "Nch_signal", scalar(nan)); }, "'Nch_signal' must be a count"},
      {"infinite count", [](mxArray* s) { set_field(s, "Nch_pump", scalar(INFINITY)); }, "'Nch_pump' must be a count"},
      {"huge count", [](mxArray* s) { set_field(s, "Nch_signal", scalar(1e12)); }, "'Nch_signal' must be a count"},
      {"negative degree", [](mxArray* s) { set_field(s, "fitting_degree", scalar(-3)); }, "'fitting_degree'"},
      {"pump columns", [](mxArray* s) { set_field(s, "P_pump_W", matrix(1, 6)); }, "'P_pump_W' must have one column"},
      {"gain rows", [](mxArray* s) { set_field(s, "C_R", matrix(1, 14)); }, "'C_R' and 'freq_C_R' must have the same"},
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
      {"zero step", [](mxArray* s) { set_field(s, "deltaz", scalar(0)); }, "'deltaz' must be a positive"},
      {"NaN step", [nan](mxArray* s) { set_field(s, "deltaz", scalar(nan)); }, "'deltaz' must be a positive"},
      {"negative length",
       [](mxArray* s) {
         set_field(s, "Ls_km", row({10, -5}));
       },
       "Ls_km(2) is -5"},
      {"grid beyond int", [](mxArray* s) { set_field(s, "deltaz", scalar(1e-9)); }, "samples (Ls_km*1000/deltaz + 1)"},
      {"unknown solver", [](mxArray* s) { set_field(s, "solver", own_host::text("newton")); },
       "Field 'solver' must be 'ramp' or 'converged'; it is 'newton'."},
      {"numeric solver", [](mxArray* s) { set_field(s, "solver", scalar(1)); },
       "Field 'solver' must be a char array, 'ramp' or 'converged'; it is a real double array."},
      {"zero tolerance", [](mxArray* s) { set_field(s, "solver_tol_dB", scalar(0)); },
       "Field 'solver_tol_dB' must be a positive, finite tolerance in dB; it is 0."},
      {"grid beyond memory",
       [](mxArray* s) {
         set_field(s, "Ls_km", row({10, 1e4}));
         set_field(s, "deltaz", scalar(0.1));
       },
       "GB of memory"},
      // Every element is there, in the wrong shape: read on, it would be
      // taken with the wrong stride.
      {"transposed signal loss", [](mxArray* s) { fixture::transpose_field(s, "alpha_signal"); },
       "'alpha_signal' must be Nspan x Nch_signal, 2 x 3; it is 3 x 2."},
      {"a launch row too many", [](mxArray* s) { set_field(s, "P_signal_W", matrix(4, 3)); },
       "'P_signal_W' must be (Nspan+1) x Nch_signal, 3 x 3; it is 4 x 3."},
      {"Nspan lowered", [](mxArray* s) { set_field(s, "Nspan", scalar(1)); },
       "must hold 1 value (one per span, Nspan) as a row or a column; it is 1 x 2."},
      {"two speeds of light", [](mxArray* s) { set_field(s, "c", row({3e8, 3e8})); }, "'c' must be a scalar"},
      // Values no link has: a NaN used to pass as a fibre without Raman gain.
      {"NaN gain", [nan](mxArray* s) { fixture::set_element(s, "C_R", 3, nan); }, "C_R(2, 2) is nan"},
      {"NaN gain shift", [nan](mxArray* s) { fixture::set_element(s, "freq_C_R", 0, nan); }, "freq_C_R(1, 1) is nan"},
      {"NaN core radius", [nan](mxArray* s) { fixture::set_element(s, "a_fiber", 1, nan); },
       "'a_fiber' must hold positive, finite core radii in m; a_fiber(2) is nan."},
      {"NaN aperture", [nan](mxArray* s) { fixture::set_element(s, "NA", 0, nan); }, "NA(1) is nan"},
      {"NaN speed of light", [nan](mxArray* s) { set_field(s, "c", scalar(nan)); }, "'c' must hold positive"},
      {"NaN reference pump", [nan](mxArray* s) { fixture::set_element(s, "freq_Raman", 0, nan); },
       "freq_Raman(1) is nan"},
      {"negative pump power", [](mxArray* s) { fixture::set_element(s, "P_pump_W", 1, -0.1); },
       "'P_pump_W' must hold non-negative, finite powers in W; P_pump_W(2, 1) is -0.1."},
      {"infinite signal power", [](mxArray* s) { fixture::set_element(s, "P_signal_W", 0, INFINITY); },
       "P_signal_W(1, 1) is inf"},
      {"negative loss", [](mxArray* s) { fixture::set_element(s, "alpha_pump", 0, -1e-5); }, "alpha_pump(1, 1) is"},
      {"half a direction", [](mxArray* s) { fixture::set_element(s, "direction_pump", 0, 0.5); },
       "'direction_pump' must hold +1 or -1 directions; direction_pump(1) is 0.5."},
  };
  for (const BadField& c : cases) {
    Array link = fixture::small_link();
    c.spoil(link.get());
    const long before = own_host::live_arrays();
    HostError e = call_error(1, {link.get()});
    EXPECT_EQ(e.id, kId) << c.what;
    EXPECT_NE(e.message.find(c.message_part), std::string::npos) << c.what << ": " << e.message;
    EXPECT_EQ(own_host::live_arrays(), before) << c.what;
  }
}

TEST(Quellor, ReturnsTheStructWithProfilesAndFits) {
  fixture::LinkShape shape;  // 2 spans of 10 km, 500 m steps: 21 samples
  Array link = fixture::small_link(shape);
  own_host::set_field(link.get(), "SPPs_z", own_host::scalar(7));  // replaced in the copy
  own_host::set_field(link.get(), "fitting_coeffi", own_host::scalar(8));
  const long before = own_host::live_arrays();
  {
    own_host::Outputs out = own_host::call(0, {link.get()});  // no output requested: slot 0 still filled
    const mxArray* q = out[0];
    ASSERT_TRUE(mxIsStruct(q));
    EXPECT_EQ(mxGetScalar(field(q, "Nch_pump")), 2.0);  // other fields come back unchanged

    const mxArray* cells = field(q, "SPPs_z");
    ASSERT_TRUE(mxIsCell(cells));
    EXPECT_EQ(mxGetM(cells), 1u);
    ASSERT_EQ(mxGetN(cells), 2u);
    const std::size_t N = 5, nz = 21;
    for (std::size_t s = 0; s < 2; ++s) {
      const mxArray* cell = mxGetCell(cells, s);
      ASSERT_EQ(mxGetM(cell), nz);
      ASSERT_EQ(mxGetN(cell), N + 1);
      const double* P = mxGetPr(cell);
      for (std::size_t j = 0; j < nz; ++j) EXPECT_EQ(P[j + N * nz], static_cast<double>(j) * 500.0);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(P[0 + k * nz], 1e-3);  // signals launched at z = 0
      for (std::size_t k = 3; k < N; ++k)
        EXPECT_NEAR(P[nz - 1 + k * nz], 0.05, 0.05 * 1e-12);                             // pumps pinned at the span end
      for (std::size_t k = 3; k < N; ++k) EXPECT_LT(P[0 + k * nz], P[nz - 1 + k * nz]);  // counter-propagating
    }

    const mxArray* coeffs = field(q, "fitting_coeffi");
    ASSERT_EQ(mxGetNumberOfDimensions(coeffs), 3u);
    const mwSize* dims = mxGetDimensions(coeffs);
    EXPECT_EQ(dims[0], 2u);
    EXPECT_EQ(dims[1], 3u);
    EXPECT_EQ(dims[2], 10u);
    // The fitted polynomial reproduces each signal's normalised profile.
    const double* c = mxGetPr(coeffs);
    const double* P = mxGetPr(mxGetCell(cells, 1));
    for (std::size_t ch = 0; ch < 3; ++ch)
      for (std::size_t j = 0; j < nz; ++j) {
        double z = static_cast<double>(j) * 500.0, value = 0.0;
        for (int k = 9; k >= 0; --k) value = value * z + c[1 + ch * 2 + static_cast<std::size_t>(k) * 6];
        EXPECT_NEAR(value, P[j + ch * nz] / P[ch * nz], 1e-6);
      }
  }
  EXPECT_EQ(own_host::live_arrays(), before);
  // The input struct itself is untouched.
  EXPECT_EQ(mxGetScalar(field(link.get(), "SPPs_z")), 7.0);
  EXPECT_EQ(mxGetScalar(field(link.get(), "fitting_coeffi")), 8.0);
}

TEST(Quellor, NoSpansGivesEmptyOutputsOfTheRightShape) {
  fixture::LinkShape shape;
  shape.spans = 0;
  Array link = fixture::small_link(shape);
  own_host::Outputs out = own_host::call(1, {link.get()});
  const mxArray* cells = field(out[0], "SPPs_z");
  EXPECT_TRUE(mxIsCell(cells));
  EXPECT_EQ(mxGetM(cells), 1u);
  EXPECT_EQ(mxGetN(cells), 0u);
  const mxArray* coeffs = field(out[0], "fitting_coeffi");
  ASSERT_EQ(mxGetNumberOfDimensions(coeffs), 3u);
  EXPECT_EQ(mxGetDimensions(coeffs)[0], 0u);
  EXPECT_EQ(mxGetDimensions(coeffs)[1], 3u);
  EXPECT_EQ(mxGetDimensions(coeffs)[2], 10u);
}

TEST(Quellor, ReportsTheFirstDivergingSpan) {
  struct Case {
    const char* what;
    std::function<void(mxArray*)> spoil;
    const char* printed;
  };
  const std::vector<Case> cases = {
      // A pump launched with 0 W into span 1 cannot be pinned (0/0).
      {"dark pump",
       [](mxArray* s) {
         own_host::set_field(s, "P_pump_W", own_host::matrix(3, 2, {0.05, 0.0, 0.05, 0.05, 0.05, 0.05}));
       },
       "1\n"},
      // Pumps with no signal power at all make the pump ratio infinite.
      {"no signal power", [](mxArray* s) { own_host::set_field(s, "P_signal_W", own_host::matrix(3, 3)); }, "0\n"},
  };
  for (const Case& c : cases) {
    Array link = fixture::small_link();
    c.spoil(link.get());
    own_host::take_printed();
    const long before = own_host::live_arrays();
    HostError e = call_error(1, {link.get()});
    EXPECT_EQ(e.id, "") << c.what;
    EXPECT_EQ(e.message, "SPPs calculator diverges.\n") << c.what;
    EXPECT_EQ(own_host::take_printed(), c.printed) << c.what;
    EXPECT_EQ(own_host::live_arrays(), before) << c.what;
  }
}

// What Quellor returns for the fixture link (2 spans, 3 signals, 2 pumps),
// cell by cell and coefficient by coefficient.
struct Profiles {
  std::vector<std::vector<double>> cells;  // span s: rows x 6, z last
  std::vector<double> coeffs;              // (s, c, k) at s + 2c + 6k
};

Profiles quellor_profiles(const mxArray* link) {
  own_host::Outputs out = own_host::call(1, {link});
  Profiles p;
  const mxArray* cells = field(out[0], "SPPs_z");
  for (std::size_t s = 0; s < mxGetN(cells); ++s) p.cells.push_back(own_host::values(mxGetCell(cells, s)));
  p.coeffs = own_host::values(field(out[0], "fitting_coeffi"));
  return p;
}

std::vector<double> coefficients_of(const Profiles& p, std::size_t s, std::size_t c) {
  std::vector<double> out;
  for (std::size_t k = 0; k < 10; ++k) out.push_back(p.coeffs[s + 2 * c + 6 * k]);
  return out;
}

// Spans are independent: span 1 (10 km, as in the fixture) must come out as
// it does in the fixture link whatever span 0 holds.
void expect_span_1_unchanged(const Profiles& p, const char* what) {
  Array link = fixture::small_link();
  const Profiles plain = quellor_profiles(link.get());
  EXPECT_EQ(p.cells[1], plain.cells[1]) << what;
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(coefficients_of(p, 1, c), coefficients_of(plain, 1, c)) << what;
}

TEST(Quellor, ASpanLengthBetweenSamplesEndsAtTheLastWholeStep) {
  // 10.45 km with 500 m steps: trunc(20.9) + 1 = 21 samples up to 10 km,
  // short of the span end, so span 0 is computed exactly as a 10 km span.
  Array link = fixture::small_link();
  own_host::set_field(link.get(), "Ls_km", own_host::row({10.45, 10.0}));
  const Profiles p = quellor_profiles(link.get());
  ASSERT_EQ(p.cells[0].size(), 21u * 6u);
  EXPECT_EQ(p.cells[0][20 + 5 * 21], 10000.0);
  EXPECT_EQ(p.cells[0], p.cells[1]);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(coefficients_of(p, 0, c), coefficients_of(p, 1, c)) << c;
  expect_span_1_unchanged(p, "10.45 km");
}

TEST(Quellor, ASpanShorterThanTheStepIsOneSample) {
  // 300 m with 500 m steps: the single sample z = 0, where the signals keep
  // their launch power and the pumps take theirs after the last pinning.  A
  // degree-0 fit through it is the constant 1; a degree-9 fit has no unique
  // solution through one point and is refused.
  Array link = fixture::small_link();
  own_host::set_field(link.get(), "Ls_km", own_host::row({0.3, 10.0}));
  HostError e = call_error(1, {link.get()});
  EXPECT_EQ(e.message,
            "Span 1 has 1 samples (Ls_km*1000/deltaz + 1); the degree-9 fit of its profiles needs at least 10: choose "
            "a smaller deltaz or a lower fitting_degree.");
  own_host::set_field(link.get(), "fitting_degree", own_host::scalar(0));
  const Profiles p = quellor_profiles(link.get());
  ASSERT_EQ(p.cells[0].size(), 6u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(p.cells[0][k], 1e-3) << k;
  for (std::size_t k = 3; k < 5; ++k) EXPECT_NEAR(p.cells[0][k], 0.05, 0.05 * 1e-12) << k;
  EXPECT_EQ(p.cells[0][5], 0.0);
  ASSERT_EQ(p.coeffs.size(), 2u * 3u);  // one plane: (s, c) at s + 2c
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(p.coeffs[2 * c], 1.0) << c;
}

TEST(Quellor, ASignalLaunchedWithZeroPowerGivesAZeroProfileAndNaNFits) {
  // Signal 1 dark in span 0: its profile stays 0 and passes the divergence
  // check, its normalised profile is 0/0, so its fit is NaN; the other
  // signals still get finite fits.
  Array link = fixture::small_link();
  std::vector<double> P = own_host::values(mxGetField(link.get(), 0, "P_signal_W"));
  P[0 + 1 * 3] = 0.0;
  own_host::set_field(link.get(), "P_signal_W", own_host::matrix(3, 3, P));
  const Profiles p = quellor_profiles(link.get());
  ASSERT_EQ(p.cells[0].size(), 21u * 6u);
  for (std::size_t j = 0; j < 21; ++j) EXPECT_EQ(p.cells[0][j + 1 * 21], 0.0) << j;
  for (double v : coefficients_of(p, 0, 1)) EXPECT_TRUE(std::isnan(v));
  for (std::size_t c : {0u, 2u})
    for (double v : coefficients_of(p, 0, c)) EXPECT_TRUE(std::isfinite(v)) << c;
  expect_span_1_unchanged(p, "dark signal");
}

// num_threads changes how the work is split, never a bit of the result: 3
// spans (not divisible by 2 or 7 threads) with an odd channel count.
TEST(Quellor, TheConvergedSolverIsOptInLaunchesCoPumpsAtZeroAndReportsItsIterations) {
  // Pump 1 co-propagating, pump 2 counter-propagating.
  auto call = [](const char* solver, double tol_dB) {
    Array link = fixture::small_link();
    own_host::set_field(link.get(), "direction_pump", own_host::row({1, -1}));
    if (solver != nullptr) own_host::set_field(link.get(), "solver", own_host::text(solver));
    if (tol_dB > 0) own_host::set_field(link.get(), "solver_tol_dB", own_host::scalar(tol_dB));
    return own_host::call(1, {link.get()});
  };
  const std::size_t nz = 21, N = 5;
  {
    // Left out or 'ramp': today's solver, bit for bit, and no solver outputs.
    own_host::Outputs plain = call(nullptr, 0), ramp = call("ramp", 0);
    for (std::size_t s = 0; s < 2; ++s)
      EXPECT_EQ(own_host::values(mxGetCell(field(plain[0], "SPPs_z"), s)),
                own_host::values(mxGetCell(field(ramp[0], "SPPs_z"), s)));
    EXPECT_EQ(mxGetField(plain[0], 0, "solver_iterations"), nullptr);
    EXPECT_EQ(mxGetField(ramp[0], 0, "solver_residual_dB"), nullptr);
  }
  own_host::Outputs out = call("converged", 1e-8);
  for (const char* name : {"solver_iterations", "solver_residual_dB"}) {
    const mxArray* f = field(out[0], name);
    EXPECT_EQ(mxGetM(f), 1u) << name;
    EXPECT_EQ(mxGetN(f), 2u) << name;
  }
  const double* iterations = mxGetPr(field(out[0], "solver_iterations"));
  const double* residual = mxGetPr(field(out[0], "solver_residual_dB"));
  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_GE(iterations[s], 2.0);
    EXPECT_LE(iterations[s], 10.0);
    EXPECT_LE(residual[s], 1e-8);
    const double* P = mxGetPr(mxGetCell(field(out[0], "SPPs_z"), s));
    EXPECT_DOUBLE_EQ(P[0 + 3 * nz], 0.05);       // the co-pump at z = 0
    EXPECT_DOUBLE_EQ(P[nz - 1 + 4 * nz], 0.05);  // the counter-pump at z = L
    EXPECT_LT(P[nz - 1 + 3 * nz], 0.05);         // the co-pump decays along the span
    EXPECT_EQ(P[nz - 1 + N * nz], 10000.0);
  }
}

TEST(Quellor, NamesTheSpanThatDidNotConverge) {
  Array link = fixture::small_link();
  own_host::set_field(link.get(), "solver", own_host::text("converged"));
  own_host::set_field(link.get(), "solver_tol_dB", own_host::scalar(1e-300));  // below any rounding
  const long before = own_host::live_arrays();
  HostError e = call_error(1, {link.get()});
  EXPECT_EQ(e.id, "Quellor:notConverged");
  EXPECT_EQ(e.message.rfind("Span 1 did not converge: after 150 iterations its powers still change by ", 0), 0u)
      << e.message;
  EXPECT_NE(e.message.find(" dB from one iteration to the next, more than solver_tol_dB = 1e-300."), std::string::npos)
      << e.message;
  EXPECT_EQ(own_host::live_arrays(), before);
}

TEST(Quellor, ResultsAreTheSameForEveryThreadCount) {
  fixture::LinkShape shape;
  shape.spans = 3;
  shape.signals = 4;
  shape.pumps = 3;
  auto outputs = [&](double threads) {
    Array link = fixture::small_link(shape);
    if (threads > 0) own_host::set_field(link.get(), "num_threads", own_host::scalar(threads));
    own_host::Outputs out = own_host::call(1, {link.get()});
    std::vector<double> all = own_host::values(field(out[0], "fitting_coeffi"));
    const mxArray* cells = field(out[0], "SPPs_z");
    for (std::size_t s = 0; s < shape.spans; ++s) {
      const std::vector<double> cell = own_host::values(mxGetCell(cells, s));
      all.insert(all.end(), cell.begin(), cell.end());
    }
    return all;
  };
  const std::vector<double> one = outputs(1);
  for (double threads : {2.0, 7.0, 0.0}) EXPECT_EQ(outputs(threads), one) << threads;

  Array link = fixture::small_link(shape);
  own_host::set_field(link.get(), "num_threads", own_host::scalar(0));
  HostError e = call_error(1, {link.get()});
  EXPECT_EQ(e.id, kId);
  EXPECT_NE(e.message.find("'num_threads' must be a thread count"), std::string::npos) << e.message;
}

}  // namespace
