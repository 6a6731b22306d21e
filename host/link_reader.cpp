#include "host/link_reader.h"

#include <cmath>
#include <string>

#include "parallel/thread_pool.h"

namespace host {

namespace {

// Element counts of a field never come near this; the bound only keeps the
// products from wrapping around.
constexpr std::size_t kMaxElements = std::numeric_limits<std::size_t>::max() / sizeof(double);

}  // namespace

LinkReader::LinkReader(const mxArray* s, const char* error_id) : v_{s, error_id} {
  // A glue that checks the argument's class after building its reader
  // reports a non-struct with its own message.
  if (s != nullptr && mxIsStruct(s)) require_single_struct(v_);
}

std::size_t LinkReader::count(const char* name) const {
  return static_cast<std::size_t>(read_count(v_, name, kMaxCount));
}

std::size_t LinkReader::cached(std::optional<std::size_t>& slot, const char* name) {
  if (!slot) slot = count(name);
  return *slot;
}

std::size_t LinkReader::spans() { return cached(spans_, "Nspan"); }
std::size_t LinkReader::signals() { return cached(signals_, "Nch_signal"); }
std::size_t LinkReader::pumps() { return cached(pumps_, "Nch_pump"); }

std::size_t LinkReader::channels() {
  const std::size_t s = signals(), p = pumps();
  return checked_sum(v_, s, p, static_cast<std::size_t>(kMaxCount) - 1, "Nch_signal + Nch_pump");
}

std::size_t LinkReader::elements(std::size_t rows, std::size_t cols, const char* what) const {
  return checked_product(v_, rows, cols, kMaxElements, what);
}

const double* LinkReader::matrix(const char* name, std::size_t rows, std::size_t cols, const char* what,
                                 const ValueRule& rule) const {
  elements(rows, cols, what);
  const double* x = read_shaped(v_, name, rows, cols, what);
  require_values(v_, name, x, rows, cols, rule);
  return x;
}

double LinkReader::scalar(const char* name, const ValueRule& rule) const {
  const double x = read_scalar(v_, name);
  require_values(v_, name, &x, 1, 1, rule);
  return x;
}

double LinkReader::spacing(const char* name) const {
  const double x = read_scalar(v_, name);
  if (!(std::isfinite(x) && x > 0.0))
    fail(std::string("Field '") + name + "' must be a positive, finite spacing in metres; it is " + number_text(x) +
         ".");
  return x;
}

const double* LinkReader::per_span(const char* name, const ValueRule& rule) {
  return matrix(name, 1, spans(), "one per span, Nspan", rule);
}

const double* LinkReader::per_signal(const char* name, const ValueRule& rule) {
  return matrix(name, 1, signals(), "one per signal, Nch_signal", rule);
}

const double* LinkReader::per_pump(const char* name, const ValueRule& rule) {
  return matrix(name, 1, pumps(), "one per pump, Nch_pump", rule);
}

const double* LinkReader::span_by_signal(const char* name, const ValueRule& rule) {
  const std::size_t rows = spans();
  return matrix(name, rows, signals(), "Nspan x Nch_signal", rule);
}

const double* LinkReader::span_by_pump(const char* name, const ValueRule& rule) {
  const std::size_t rows = spans();
  return matrix(name, rows, pumps(), "Nspan x Nch_pump", rule);
}

const double* LinkReader::launch_by_signal(const char* name) {
  const std::size_t rows = spans() + 1, cols = signals();
  elements(rows, cols, "(Nspan+1) x Nch_signal");
  // Too few elements and a wrong column count keep their own messages.
  read_doubles(v_, name, rows * cols, "(Nspan+1) x Nch_signal");
  require_columns(v_, name, cols, "Nch_signal");
  return matrix(name, rows, cols, "(Nspan+1) x Nch_signal", non_negative("powers in W"));
}

const double* LinkReader::launch_by_pump(const char* name) {
  const std::size_t rows = spans() + 1, cols = pumps();
  elements(rows, cols, "(Nspan+1) x Nch_pump");
  read_doubles(v_, name, rows * cols, "(Nspan+1) x Nch_pump");
  require_columns(v_, name, cols, "Nch_pump");
  return matrix(name, rows, cols, "(Nspan+1) x Nch_pump", non_negative("powers in W"));
}

const double* LinkReader::span_lengths_km(const char* name) {
  return per_span(name, non_negative("span lengths in km"));
}

physics::GainCurveTable LinkReader::gain_curves() {
  const std::size_t S = spans();
  physics::GainCurveTable g;
  g.gain = read_doubles(v_, "C_R", 0, "");
  g.shift = read_doubles(v_, "freq_C_R", 0, "");
  const mxArray* gain = require_field(v_, "C_R");
  const mxArray* shift = require_field(v_, "freq_C_R");
  g.rows = mxGetM(gain);
  g.cols = mxGetN(gain);
  if (mxGetNumberOfDimensions(gain) != 2 || mxGetNumberOfDimensions(shift) != 2 || mxGetM(shift) != g.rows ||
      mxGetN(shift) != g.cols)
    fail("Fields 'C_R' and 'freq_C_R' must have the same shape; they are " + shape_text(gain) + " and " +
         shape_text(shift) + ".");
  if (S > 0 && g.rows < S)
    fail("Field 'C_R' must have a gain-curve row per span, at least Nspan = " + std::to_string(S) + " rows; it has " +
         std::to_string(g.rows) + ".");
  if (S > 0 && g.cols == 0) fail("Field 'C_R' must hold at least one gain-curve sample per span; it is empty.");
  // Extra rows would belong to spans the link no longer has.
  if (g.rows != S && g.rows * g.cols > 0)
    fail("Field 'C_R' must have a gain-curve row per span, Nspan = " + std::to_string(S) + " rows; it has " +
         std::to_string(g.rows) + ".");
  require_values(v_, "C_R", g.gain, g.rows, g.cols, finite("gain efficiencies in 1/(W m)"));
  require_values(v_, "freq_C_R", g.shift, g.rows, g.cols, finite("frequency shifts in Hz"));
  return g;
}

const double* LinkReader::profile_fits(std::size_t planes) {
  const std::size_t degree = count("fitting_degree");
  if (degree + 1 != planes)
    fail("Field 'fitting_degree' must be " + std::to_string(planes - 1) + ": the interference integral reads the " +
         std::to_string(planes) + " coefficients of a degree-" + std::to_string(planes - 1) +
         " profile polynomial; it is " + std::to_string(degree) + ".");
  // A shape that disagrees with the counts means the struct changed after
  // Quellor ran; reading on would pair profiles with the wrong channels.
  const std::size_t S = spans(), C = signals();
  const double* fits = read_doubles(v_, "fitting_coeffi", 0, "");
  const mxArray* f = require_field(v_, "fitting_coeffi");
  const mwSize ndims = mxGetNumberOfDimensions(f);
  const mwSize* dims = mxGetDimensions(f);
  std::size_t have = 1;
  for (mwSize d = 2; d < ndims; ++d) have *= static_cast<std::size_t>(dims[d]);
  // Trailing unit dimensions vanish from a host array: an S x C x 1 array is
  // S x C, so only the element count of the planes is compared.
  if (static_cast<std::size_t>(dims[0]) != S || static_cast<std::size_t>(dims[1]) != C || have != planes) {
    const std::string p = std::to_string(planes);
    fail("Field 'fitting_coeffi' must be Nspan x Nch_signal x " + p + ", " + std::to_string(S) + " x " +
         std::to_string(C) + " x " + p + ", as Quellor returns it for this struct; it is " + shape_text(f) + ".");
  }
  // A channel dark at the start of a span has a NaN fit (its normalised
  // profile is 0/0), which the interference never reads; every other
  // coefficient must be finite.  Named by the linear index, as the host
  // indexes an array of three dimensions.
  const double* launch = launch_by_signal("P_signal_W");
  const ValueRule rule = finite("polynomial coefficients");
  for (std::size_t k = 0; k < S * C * planes; ++k) {
    const std::size_t s = k % S, ch = (k / S) % C;
    if (launch[s + ch * (S + 1)] != 0.0 && !obeys(rule, fits[k]))
      fail("Field 'fitting_coeffi' must hold " + rule_text(rule) + " where the channel is lit; fitting_coeffi(" +
           std::to_string(k + 1) + ") is " + number_text(fits[k]) + ".");
  }
  return fits;
}

std::size_t LinkReader::threads() const {
  const mxArray* f = mxGetField(v_.s, 0, "num_threads");
  if (f == nullptr || mxGetNumberOfElements(f) == 0) return parallel::default_thread_count();
  const double x = read_scalar(v_, "num_threads");
  if (!(x >= 1.0 && x < static_cast<double>(kMaxThreads) + 1.0))
    fail("Field 'num_threads' must be a thread count between 1 and " + std::to_string(kMaxThreads) +
         ", or left out for every core; it is " + number_text(x) + ".");
  return static_cast<std::size_t>(x);
}

}  // namespace host
