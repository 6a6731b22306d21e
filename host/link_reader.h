// The fields that several modules read, each read by one function with one
// message and one limit per shape of field: a count, a value per span, per
// signal or per pump, a span-by-channel matrix, the launch powers and the gain
// curves.  Counts are read on first use and remembered, so that a shape
// reads the counts it refers to itself.  Fields only one module reads stay
// with that module's glue and use the generic readers of field_reader.h.
#ifndef LINK_TOOLKIT_LINK_READER_H
#define LINK_TOOLKIT_LINK_READER_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "host/field_reader.h"
#include "mex.h"
#include "physics/gain_curve.h"

namespace frame {

// Counts become dimensions of host arrays: at most 2^31 - 1.
inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// More threads than this would only cost memory: each holds its own buffers.
inline constexpr std::int64_t kMaxThreads = 1024;

class LinkReader {
 public:
  LinkReader(const mxArray* s, const char* error_id) : v_{s, error_id} {}

  const StructView& view() const { return v_; }
  [[noreturn]] void fail(const std::string& message) const { frame::fail(v_, message); }

  // A count field (truncated toward zero, 0 .. kMaxCount).
  std::size_t count(const char* name) const;
  std::size_t spans();     // Nspan
  std::size_t signals();   // Nch_signal
  std::size_t pumps();     // Nch_pump
  std::size_t channels();  // Nch_signal + Nch_pump, one column fewer than kMaxCount (profiles add z)

  double scalar(const char* name) const { return read_scalar(v_, name); }
  // A positive, finite spacing in metres (deltaz).
  double spacing(const char* name) const;

  const double* per_span(const char* name);        // Nspan values
  const double* per_signal(const char* name);      // Nch_signal values
  const double* per_pump(const char* name);        // Nch_pump values
  const double* span_by_signal(const char* name);  // Nspan x Nch_signal
  const double* span_by_pump(const char* name);    // Nspan x Nch_pump
  // (Nspan+1) x Nch_signal / Nch_pump launch powers with one column per channel.
  const double* launch_by_signal(const char* name);
  const double* launch_by_pump(const char* name);
  // Ls_km: one non-negative, finite length per span.
  const double* span_lengths_km(const char* name);
  physics::GainCurveTable gain_curves();
  // fitting_degree and fitting_coeffi as Quellor returns them: a degree of at
  // least 9 and an Nspan x Nch_signal x (10 or more) array, whose first
  // `planes` planes the caller reads.
  const double* profile_fits(std::size_t planes);
  // The optional num_threads: a count from 1 to kMaxThreads; every core of
  // the machine when the field is absent or empty.
  std::size_t threads() const;

 private:
  std::size_t cached(std::optional<std::size_t>& slot, const char* name);
  std::size_t elements(std::size_t rows, std::size_t cols, const char* what) const;

  StructView v_;
  std::optional<std::size_t> spans_, signals_, pumps_;
};

}  // namespace frame

#endif
