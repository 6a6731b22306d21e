// The shared field shapes, once for every module: each shape refuses what does
// not fit the counts with one message naming the field and where its size
// comes from.
#include "host/link_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "own_host.h"
#include "parallel/thread_pool.h"

namespace {

using own_host::Array;
using own_host::matrix;
using own_host::row;
using own_host::scalar;
using own_host::set_field;

// Nspan = 2, Nch_signal = 3, Nch_pump = 1 and fields of the right shapes.
Array counts_and_fields() {
  // A fresh 1 x 1 struct per call, owned by the Array. Its shapes match the counts: alpha_signal 2
  // x 3 is Nspan x Nch_signal, P_signal_W 3 x 3 is (Nspan+1) x Nch_signal, and C_R 2 x 4 is one
  // four-sample row per span.
  Array s(own_host::empty_struct());
  set_field(s.get(), "Nspan", scalar(2));
  // 3.9 is read as 3, as the first test expects.
  set_field(s.get(), "Nch_signal", scalar(3.9));  // counts are truncated
  set_field(s.get(), "Nch_pump", scalar(1));
  // A zero-length span is accepted, since only negative or non-finite lengths are refused.
  set_field(s.get(), "Ls_km", row({80, 0}));
  set_field(s.get(), "deltaz", scalar(100));
  set_field(s.get(), "center_signal", row({1, 2, 3}));
  set_field(s.get(), "freq_pump_Hz", row({4}));
  set_field(s.get(), "alpha_signal", matrix(2, 3));
  set_field(s.get(), "alpha_pump", matrix(2, 1));
  set_field(s.get(), "P_signal_W", matrix(3, 3));
  set_field(s.get(), "P_pump_W", matrix(3, 1));
  set_field(s.get(), "C_R", matrix(2, 4));
  set_field(s.get(), "freq_C_R", matrix(2, 4));
  return s;
}

// Reads every shape once; throws the first ModuleError.
void read_all(const mxArray* s) {
  // read_all calls each reader in turn, so a case that spoils one field gets that field's message.
  // Spoiling two fields would report whichever is read first.
  host::LinkReader r(s, "Test:invalidInput");
  r.channels();
  r.spacing("deltaz");
  r.span_lengths_km("Ls_km");
  r.per_signal("center_signal", host::positive("frequencies in Hz"));
  r.per_pump("freq_pump_Hz", host::positive("frequencies in Hz"));
  r.span_by_signal("alpha_signal", host::non_negative("attenuation coefficients in 1/m"));
  r.span_by_pump("alpha_pump", host::non_negative("attenuation coefficients in 1/m"));
  r.launch_by_signal("P_signal_W");
  r.launch_by_pump("P_pump_W");
  r.gain_curves();
}

TEST(LinkReader, ReadsCountsOnceAndAcceptsFieldsOfTheRightShape) {
  Array s = counts_and_fields();
  host::LinkReader r(s.get(), "Test:invalidInput");
  EXPECT_EQ(r.signals(), 3u);
  // channels() is signals plus pumps, 3 + 1.
  EXPECT_EQ(r.channels(), 4u);
  // Rows and columns come from the C_R shape, 2 x 4.
  const physics::GainCurveTable g = r.gain_curves();
  EXPECT_EQ(g.rows, 2u);
  EXPECT_EQ(g.cols, 4u);
  EXPECT_NO_THROW(read_all(s.get()));
}

TEST(LinkReader, EachShapeNamesTheFieldAndTheCountsItNeeds) {
  const double nan = std::nan("");
  struct Case {
    std::function<void(mxArray*)> spoil;
    std::string message;
  };
  // Messages are compared whole. Nch_pump = 2147483647 passes as a count, but the sum 3 +
  // 2147483647 exceeds its own, lower limit. Element counts are checked before shapes, so
  // alpha_signal 2 x 2 fails on its count, while 3 x 2, with all 6 elements, fails on its shape.
  const std::vector<Case> cases = {
      {[](mxArray* s) { set_field(s, "Nspan", scalar(-0.5)); },
       "Field 'Nspan' must be a count between 0 and 2147483647; it is -0.5."},
      {[](mxArray* s) { set_field(s, "Nch_pump", scalar(2147483647)); },
       "The link is too large: Nch_signal + Nch_pump = 3 + 2147483647 exceeds 2147483646."},
      {[](mxArray* s) { set_field(s, "deltaz", scalar(0)); },
       "Field 'deltaz' must be a positive, finite spacing in metres; it is 0."},
      {[nan](mxArray* s) { set_field(s, "deltaz", scalar(nan)); },
       "Field 'deltaz' must be a positive, finite spacing in metres; it is nan."},
      {[](mxArray* s) {
         // Even -1e-9 is refused, and it is named by its 1-based index, Ls_km(2).
         set_field(s, "Ls_km", row({80, -1e-9}));
       },
       "Field 'Ls_km' must hold non-negative, finite span lengths in km; Ls_km(2) is -1e-09."},
      {[](mxArray* s) { set_field(s, "Ls_km", row({80})); },
       "Field 'Ls_km' must have at least 2 elements (one per span, Nspan); it has 1."},
      {[](mxArray* s) {
         // Too few elements fail the minimum; too many are caught by the exact-shape cases, as
         // center_signal 3 x 3 shows.
         set_field(s, "center_signal", row({1, 2}));
       },
       "Field 'center_signal' must have at least 3 elements (one per signal, Nch_signal); it has 2."},
      {[](mxArray* s) { set_field(s, "freq_pump_Hz", matrix(1, 0)); },
       "Field 'freq_pump_Hz' must have at least 1 elements (one per pump, Nch_pump); it has 0."},
      {[](mxArray* s) { set_field(s, "alpha_signal", matrix(2, 2)); },
       "Field 'alpha_signal' must have at least 6 elements (Nspan x Nch_signal); it has 4."},
      {[](mxArray* s) { set_field(s, "alpha_pump", matrix(1, 1)); },
       "Field 'alpha_pump' must have at least 2 elements (Nspan x Nch_pump); it has 1."},
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(3, 2)); },
       "Field 'P_signal_W' must have at least 9 elements ((Nspan+1) x Nch_signal); it has 6."},
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(1, 9)); },
       "Field 'P_signal_W' must have one column per channel, Nch_signal = 3; it has 9."},
      {[](mxArray* s) { set_field(s, "P_pump_W", matrix(1, 3)); },
       "Field 'P_pump_W' must have one column per channel, Nch_pump = 1; it has 3."},
      {[](mxArray* s) { set_field(s, "C_R", matrix(2, 3)); },
       "Fields 'C_R' and 'freq_C_R' must have the same shape; they are 2 x 3 and 2 x 4."},
      {[](mxArray* s) {
         // Both fields are changed together, so the same-shape check passes and the per-span row
         // count is what fails.
         set_field(s, "C_R", matrix(1, 4));
         set_field(s, "freq_C_R", matrix(1, 4));
       },
       "Field 'C_R' must have a gain-curve row per span, at least Nspan = 2 rows; it has 1."},
      {[](mxArray* s) {
         // Zero columns with the right row count: the table has no samples and is reported as
         // empty, not as a shape mismatch.
         set_field(s, "C_R", matrix(2, 0));
         set_field(s, "freq_C_R", matrix(2, 0));
       },
       "Field 'C_R' must hold at least one gain-curve sample per span; it is empty."},
      // Exact shapes: the elements are all there but do not fit the counts.
      {[](mxArray* s) { set_field(s, "alpha_signal", matrix(3, 2)); },
       "Field 'alpha_signal' must be Nspan x Nch_signal, 2 x 3; it is 3 x 2."},
      {[](mxArray* s) { set_field(s, "P_signal_W", matrix(4, 3)); },
       "Field 'P_signal_W' must be (Nspan+1) x Nch_signal, 3 x 3; it is 4 x 3."},
      {[](mxArray* s) { set_field(s, "Ls_km", row({80, 0, 80})); },
       "Field 'Ls_km' must hold 2 values (one per span, Nspan) as a row or a column; it is 1 x 3."},
      {[](mxArray* s) { set_field(s, "center_signal", matrix(3, 3)); },
       "Field 'center_signal' must hold 3 values (one per signal, Nch_signal) as a row or a column; it is 3 x 3."},
      {[](mxArray* s) { set_field(s, "deltaz", row({100, 100})); }, "Field 'deltaz' must be a scalar; it is 1 x 2."},
      {[](mxArray* s) {
         // Too many rows also fail, with the exact count Nspan = 2 instead of "at least".
         set_field(s, "C_R", matrix(3, 4));
         set_field(s, "freq_C_R", matrix(3, 4));
       },
       "Field 'C_R' must have a gain-curve row per span, Nspan = 2 rows; it has 3."},
      // Values that can never be meaningful, named with their element.
      {[nan](mxArray* s) { set_field(s, "center_signal", row({1, nan, 3})); },
       "Field 'center_signal' must hold positive, finite frequencies in Hz; center_signal(2) is nan."},
      {[](mxArray* s) { set_field(s, "alpha_signal", matrix(2, 3, {0, 0, 0, -1})); },
       "Field 'alpha_signal' must hold non-negative, finite attenuation coefficients in 1/m; alpha_signal(2, 2) "
       "is -1."},
      {[](mxArray* s) { set_field(s, "P_pump_W", matrix(3, 1, {0, INFINITY})); },
       "Field 'P_pump_W' must hold non-negative, finite powers in W; P_pump_W(2) is inf."},
      {[nan](mxArray* s) { set_field(s, "C_R", matrix(2, 4, {0, 0, 0, nan})); },
       "Field 'C_R' must hold finite gain efficiencies in 1/(W m); C_R(2, 2) is nan."},
  };
  // Each case spoils a fresh struct, so spoils never accumulate. Messages name elements 1-based
  // and column-major: the fourth element of a 2-row matrix is (2, 2), and a single column uses one
  // index, P_pump_W(2).
  for (const Case& c : cases) {
    Array s = counts_and_fields();
    c.spoil(s.get());
    try {
      read_all(s.get());
      // Reached only when every reader accepted the spoilt struct.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const host::ModuleError& e) {
      // The identifier is the one given to the LinkReader.
      EXPECT_EQ(e.id, "Test:invalidInput");
      EXPECT_EQ(e.message, c.message);
    }
  }
}

TEST(LinkReader, RefusesStructArraysOtherThanOneByOne) {
  Array one = counts_and_fields();
  // Empty struct arrays (0 x 0, 1 x 0, 0 x 3) and two-element ones are all refused, each named by
  // its shape.
  for (const std::vector<size_t>& dims : std::vector<std::vector<size_t>>{{0, 0}, {1, 0}, {0, 3}, {1, 2}, {2, 1}}) {
    // A struct array of the given dims, built from the valid struct and released by the Array at
    // the end of each iteration.
    Array many(own_host::struct_array(one.get(), dims));
    std::string shape = std::to_string(dims[0]) + " x " + std::to_string(dims[1]);
    try {
      read_all(many.get());
      ADD_FAILURE() << "accepted a " << shape << " struct array";
    } catch (const host::ModuleError& e) {
      EXPECT_EQ(e.message, "The parameter struct must be a single struct (1 x 1); it is a " + shape + " struct array.");
    }
  }
}

TEST(LinkReader, ThreadCountIsOptional) {
  struct Case {
    std::function<void(mxArray*)> set;
    std::size_t threads;  // 0 with no message: the default, 1 to the usable CPUs (it depends on the load)
    std::string message;  // empty: accepted
  };
  // Left out or empty means the default; 3.7 truncates to 3; 0 and 1025 fall outside 1 to 1024;
  // text fails the type check.
  const std::vector<Case> cases = {
      {[](mxArray*) {}, 0, ""},
      {[](mxArray* s) { set_field(s, "num_threads", matrix(0, 0)); }, 0, ""},
      {[](mxArray* s) { set_field(s, "num_threads", scalar(3.7)); }, 3, ""},
      {[](mxArray* s) { set_field(s, "num_threads", scalar(0)); }, 0,
       "Field 'num_threads' must be a thread count between 1 and 1024, or left out for every core; it is 0."},
      {[](mxArray* s) { set_field(s, "num_threads", scalar(1025)); }, 0,
       "Field 'num_threads' must be a thread count between 1 and 1024, or left out for every core; it is 1025."},
      {[](mxArray* s) { set_field(s, "num_threads", own_host::text("all")); }, 0,
       "Field 'num_threads' must be a real double array; it is a char array."},
  };
  for (const Case& c : cases) {
    Array s = counts_and_fields();
    c.set(s.get());
    // The reader is built before the try, so only threads() is expected to throw.
    host::LinkReader r(s.get(), "Test:invalidInput");
    try {
      const std::size_t threads = r.threads();
      // The default depends on the load, so only its range is checked.
      if (c.threads == 0) {
        EXPECT_GE(threads, 1u);
        EXPECT_LE(threads, parallel::usable_cpu_count());
      } else {
        EXPECT_EQ(threads, c.threads);
      }
      // Reached only when threads() returned, so a case that expects a message fails here.
      EXPECT_EQ(c.message, "");
    } catch (const host::ModuleError& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

}  // namespace
