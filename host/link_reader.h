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

namespace host {

// Counts become dimensions of host arrays: at most 2^31 - 1.
inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// More threads than this would only cost memory: each holds its own buffers.
inline constexpr std::int64_t kMaxThreads = 1024;

class LinkReader {
 public:
  // A struct must be a single one: an empty or larger struct array is refused
  // here, before any field is read.
  LinkReader(const mxArray* s, const char* error_id);

  const StructView& view() const { return v_; }
  [[noreturn]] void fail(const std::string& message) const { host::fail(v_, message); }

  // A count field (truncated toward zero, 0 .. kMaxCount).
  std::size_t count(const char* name) const;
  std::size_t spans();     // Nspan
  std::size_t signals();   // Nch_signal
  std::size_t pumps();     // Nch_pump
  std::size_t channels();  // Nch_signal + Nch_pump, one column fewer than kMaxCount (profiles add z)

  // Every array below has the exact shape its counts give and values that
  // obey `rule`; a mismatch is refused with the field named.
  double scalar(const char* name, const ValueRule& rule) const;
  // A positive, finite spacing in metres (deltaz).
  double spacing(const char* name) const;

  const double* per_span(const char* name, const ValueRule& rule);        // Nspan values
  const double* per_signal(const char* name, const ValueRule& rule);      // Nch_signal values
  const double* per_pump(const char* name, const ValueRule& rule);        // Nch_pump values
  const double* span_by_signal(const char* name, const ValueRule& rule);  // Nspan x Nch_signal
  const double* span_by_pump(const char* name, const ValueRule& rule);    // Nspan x Nch_pump
  // (Nspan+1) x Nch_signal / Nch_pump launch powers in W, non-negative.
  const double* launch_by_signal(const char* name);
  const double* launch_by_pump(const char* name);
  // Ls_km: one non-negative, finite length per span.
  const double* span_lengths_km(const char* name);
  // C_R and freq_C_R: one finite gain-curve row per span.
  physics::GainCurveTable gain_curves();
  // fitting_degree and fitting_coeffi as Quellor returns them for profiles
  // read by a closed form of `planes` coefficients: a degree of exactly
  // planes - 1 and an Nspan x Nch_signal x planes array of finite values.
  const double* profile_fits(std::size_t planes);
  // The optional num_threads: a count from 1 to kMaxThreads; every core of
  // the machine when the field is absent or empty.
  std::size_t threads() const;

 private:
  std::size_t cached(std::optional<std::size_t>& slot, const char* name);
  std::size_t elements(std::size_t rows, std::size_t cols, const char* what) const;
  const double* matrix(const char* name, std::size_t rows, std::size_t cols, const char* what,
                       const ValueRule& rule) const;

  StructView v_;
  std::optional<std::size_t> spans_, signals_, pumps_;
};

}  // namespace host

#endif
