#include "power_profile/power_solver.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "parallel/thread_pool.h"
#include "power_profile/exact_exp.h"
#include "power_profile/lanes.h"

namespace power_profile {

namespace {

using MatrixMap = Eigen::Map<Eigen::MatrixXd>;
using ConstMatrixMap = Eigen::Map<const Eigen::MatrixXd>;
using StridedMap = Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>;
using ConstStridedMap = Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

// Minimum ramp length: at least 19 sweeps per span.
constexpr double kMinRampLength = 20.0;

// Column chunks of the coupling product: about this many columns each (fewer
// chunks cost less packing, more balance the threads better), and at most
// this many chunks.
constexpr std::size_t kChunkColumns = 128;
constexpr std::size_t kMaxChunks = 12;

// The narrowest run of samples worth a thread of its own in a sweep.
constexpr std::size_t kMinPartColumns = 64;

// `rows` (<= kLanes) doubles from p into lanes, the rest zero.
inline Lanes load_rows(const double* p, std::size_t rows) {
  if (rows == kLanes) return load_lanes(p);
  double v[kLanes] = {};
  std::memcpy(v, p, rows * sizeof(double));
  return load_lanes(v);
}

// Running trapezoid integrals of the rows r0 .. r0+rows-1 of Y (leading
// dimension ld) against the weights of steps h: calls emit(j, x) with column
// j of the integrals, j ascending. Row i of W is 0 left of the diagonal,
// h_i/2 on it and (h_i + h_next)/2 right of it, so column j of Y·W is a
// prefix sum of the earlier columns of Y with their right-of-diagonal weight
// plus column j with its own; the sums run in column order. Returns the sums
// at the end, which are non-finite in every row that met a non-finite value
// of Y (a finite step times inf or NaN is inf or NaN, and stays so).
template <class Emit>
Lanes running_integrals(const double* Y, std::size_t ld, std::size_t r0, std::size_t rows, std::size_t nz,
                        const double* h, Emit&& emit) {
  Lanes acc = broadcast(0.0);
  for (std::size_t j = 0; j < nz; ++j) {
    const std::size_t next = std::min(j + 1, nz - 1);
    const double diag = h[j] * 0.5;
    const double upper = (h[j] + h[next]) * 0.5;
    const Lanes v = load_rows(Y + j * ld + r0, rows);
    emit(j, acc + v * diag);
    acc = acc + v * upper;
  }
  return acc;
}

// The dense product multiplies every entry by the zeros left of the diagonal
// too: a non-finite Y(r,L) makes X(r,j) NaN for all j < L. Calls
// poison(r, last) for every row with a non-finite value, `last` one past its
// last non-finite column; the caller sets X(r, j) = NaN for j + 1 < last, so
// that a diverging sweep reads as NaN (which the driver reports) rather than
// as stray infinities or zeros. Only rows whose running integral ended
// non-finite (`sums`) can have one, and are searched.
template <class Poison>
void poison_rows(const double* Y, std::size_t ld, std::size_t r0, std::size_t rows, std::size_t nz, Lanes sums,
                 Poison&& poison) {
  for (std::size_t k = 0; k < rows; ++k) {
    if (std::isfinite(sums[k])) continue;
    const std::size_t r = r0 + k;
    std::size_t last = nz;
    while (last > 0 && std::isfinite(Y[r + (last - 1) * ld])) --last;
    if (last > 0) poison(r, last);
  }
}

}  // namespace

void cumulative_trapezoid_weights(std::size_t n, const double* h, double* W) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = std::min(i + 1, n - 1);
    const double diag = h[i] * 0.5;
    const double upper = (h[i] + h[next]) * 0.5;
    for (std::size_t j = 0; j < n; ++j) {
      W[i + j * n] = j < i ? 0.0 : (j == i ? diag : upper);
    }
  }
}

std::vector<double> pump_ramp(double t) {
  if (t == 1.0) return std::vector<double>(20, 0.0);
  const double lambda = (std::log10(t) * 10) / 10;
  const double len = std::ceil(lambda * 100);
  // The length goes through a 32-bit integer. Only t = +inf (pumps over a
  // zero signal total) can leave its range, and converting that would be
  // undefined; such a ramp is NaN whatever its length, so take the minimum.
  double n = kMinRampLength;
  if (std::isfinite(len) && len >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
      len <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    n = static_cast<double>(static_cast<std::int32_t>(len));
  }
  n = std::max(n, kMinRampLength);

  const std::size_t count = static_cast<std::size_t>(n);
  std::vector<double> r(count);
  double sum = 0.0;
  for (std::size_t m = 0; m < count; ++m) {
    r[m] = (1 - static_cast<double>(m) / (n - 1)) * (lambda * 0.2);
    sum = sum + r[m];
  }
  const double scale = (std::log10(t) * 10) / sum;
  for (double& v : r) v = v * scale;
  return r;
}

void coupled_trapezoid_product(std::size_t N, std::size_t nz, const double* Cd, const double* S, const double* h,
                               const double* W, WeightProduct product, double* Y, double* X) {
  if (N == 0 || nz == 0) return;
  MatrixMap y(Y, N, nz);
  y.noalias() = ConstMatrixMap(Cd, N, N) * ConstMatrixMap(S, N, nz);

  if (product == WeightProduct::dense) {
    MatrixMap(X, N, nz).noalias() = y * ConstMatrixMap(W, nz, nz);
    return;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t r0 = 0; r0 < N; r0 += kLanes) {
    const std::size_t rows = std::min(kLanes, N - r0);
    const Lanes sums = running_integrals(Y, N, r0, rows, nz, h, [&](std::size_t j, Lanes x) {
      for (std::size_t k = 0; k < rows; ++k) X[r0 + k + j * N] = x[k];
    });
    poison_rows(Y, N, r0, rows, nz, sums, [&](std::size_t r, std::size_t last) {
      for (std::size_t j = 0; j + 1 < last; ++j) X[r + j * N] = nan;
    });
  }
}

std::size_t SpanSolver::ColumnChunks::begin(std::size_t c) const {
  if (c >= count) return nz;
  const std::size_t groups = (nz + kLanes - 1) / kLanes;
  return kLanes * (groups * c / count);
}

SpanSolver::ColumnChunks SpanSolver::column_chunks(std::size_t nz) {
  const std::size_t groups = (nz + kLanes - 1) / kLanes;
  const std::size_t count = std::min({std::max<std::size_t>(nz / kChunkColumns, 1), kMaxChunks, groups});
  return ColumnChunks{nz, count};
}

double SpanSolver::working_doubles(double N, double nz, double ramp, WeightProduct product) {
  const double ld = N + static_cast<double>(kLanes);
  // S and Y, three per-channel and three per-block vectors, the flags of the
  // exponentials (one 32-bit word per block and sample) and the ramp.
  double doubles = 2.0 * ld * nz + 5.0 * ld + ld * nz / 16.0 + 2.0 * static_cast<double>(kAlignSlack) + ramp;
  if (product == WeightProduct::dense) {
    doubles += nz * nz + ld * nz + static_cast<double>(kAlignSlack);  // W and X
  } else {
    // The next S, the list of flagged blocks (one index per block and
    // sample), the pump factors, two sets of running integrals per part and
    // the kernel.
    const double parts = std::fmax(1.0, std::floor(nz / static_cast<double>(kMinPartColumns)));
    doubles += ld * nz + static_cast<double>(kAlignSlack) + ld * nz / 8.0 + ld + 2.0 * ld * parts +
               CouplingKernel::working_doubles(N);
  }
  return doubles;
}

double SpanSolver::packing_doubles(double N, double nz) {
  // Cd's rows and a chunk of S: a sweep's chunks run up to twice
  // kChunkColumns wide.
  return N * N + N * std::fmin(2.0 * static_cast<double>(kChunkColumns), nz);
}

void SpanSolver::resize(std::size_t ld, std::size_t nz, WeightProduct product) {
  S_ = aligned_zeros(S_store_, ld * nz);
  Y_ = aligned_zeros(Y_store_, ld * nz);
  const auto release = [](std::vector<double>& v) {
    v.clear();
    v.shrink_to_fit();
  };
  if (product == WeightProduct::dense) {
    X_ = aligned_zeros(X_store_, ld * nz);
    W_.resize(nz * nz);
    next_ = nullptr;
    release(next_store_);
  } else {
    next_ = aligned_zeros(next_store_, ld * nz);
    X_ = nullptr;
    release(X_store_);
    release(W_);
  }
}

std::vector<std::size_t> SpanSolver::column_parts(std::size_t nz, std::size_t threads) {
  const std::size_t groups = (nz + kLanes - 1) / kLanes;
  const std::size_t count = std::max<std::size_t>(std::min(threads, nz / kMinPartColumns), 1);
  std::vector<std::size_t> cut;
  for (std::size_t p = 0; p < count; ++p) cut.push_back(kLanes * (groups * p / count));
  cut.push_back(nz);
  return cut;
}

std::size_t SpanSolver::start(const SpanInputs& in, parallel::ThreadPool& pool, WeightProduct product) {
  in_ = in;
  product_ = product;
  const std::size_t N = in.N, nz = in.nz;
  ramp_.clear();
  if (nz == 0 || N == 0) {
    ld_ = blocks_ = 0;
    parts_.clear();
    return 0;
  }
  Ns_ = std::min(in.Ns, N);
  ld_ = (N + kLanes - 1) / kLanes * kLanes;
  blocks_ = ld_ / kLanes;
  resize(ld_, nz, product);
  if (product == WeightProduct::dense) {
    cumulative_trapezoid_weights(nz, in.h, W_.data());
    parts_.clear();
  } else {
    kernel_.prepare(N, in.Cd, nz);
    parts_ = column_parts(nz, pool.size());
    carry_.assign((parts_.size() - 1) * blocks_, broadcast(0.0));
    running_.assign((parts_.size() - 1) * blocks_, broadcast(0.0));
    relay_.reset(parts_.size() - 1, pool.size());
    round_ = 0;
  }

  double Ps = 0.0;
  double Pp = 0.0;
  for (std::size_t i = 0; i < Ns_; ++i) Ps = Ps + in.P0[i];
  for (std::size_t i = Ns_; i < N; ++i) Pp = Pp + in.P0[i];
  t_ = std::fmax(Pp / Ps, 1.0);
  ramp_ = pump_ramp(t_);

  // Per channel, zero on the padding rows: E(i,j) = slope_i·z_j, the start
  // powers (pumps reduced by t) and the pumps' reduced launch power in dB.
  slope_.assign(ld_, 0.0);
  start_.assign(ld_, 0.0);
  pinned_dB_.assign(ld_, 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    slope_[i] = -in.Dir[i] * in.A2[i];
    start_[i] = i < Ns_ ? in.P0[i] : in.P0[i] / t_;
    if (i >= Ns_) pinned_dB_[i] = 10 * std::log10(in.P0[i] / t_);
  }

  flags_.assign(blocks_ * nz, 0);
  if (product == WeightProduct::structured) listed_.assign(blocks_ * nz, 0);
  acc_.resize(blocks_);
  scale_.resize(blocks_);
  factor_.assign(blocks_, broadcast(1.0));

  // S(i,j) = exp(-A2_i·z_j)·start_i.
  run_groups(pool, [&](std::size_t b0, std::size_t b1) {
    for (std::size_t b = b0; b < b1; ++b) {
      Lanes minus_a2 = broadcast(0.0);
      for (std::size_t k = 0; k < kLanes && b * kLanes + k < N; ++k) minus_a2[k] = -in.A2[b * kLanes + k];
      acc_[b] = minus_a2;  // the slope of this pass
      scale_[b] = load_lanes(start_.data() + b * kLanes);
    }
    const VectorExp exp;
    for (std::size_t j = 0; j < nz; ++j) {
      double* col = S_ + j * ld_;
      std::uint32_t* flags = flags_.data() + j * blocks_;
      for (std::size_t b = b0; b < b1; ++b)
        store_lanes(col + b * kLanes, exp_times_or_arg(exp, acc_[b] * in.z[j], scale_[b], flags[b]));
    }
    finish_exponentials(b0, b1, S_);
  });
  return ramp_.size() - 1;
}

void SpanSolver::coupling_product(parallel::ThreadPool& pool) {
  const std::size_t N = in_.N;
  const ColumnChunks chunks = column_chunks(in_.nz);
  const ConstMatrixMap cd(in_.Cd, N, N);
  pool.run(chunks.count, [&](std::size_t c, std::size_t) {
    const std::size_t from = chunks.begin(c), cols = chunks.begin(c + 1) - from;
    const Eigen::OuterStride<> stride(static_cast<Eigen::Index>(ld_));
    StridedMap(Y_ + from * ld_, N, cols, stride).noalias() = cd * ConstStridedMap(S_ + from * ld_, N, cols, stride);
  });
}

template <class Task>
void SpanSolver::run_groups(parallel::ThreadPool& pool, Task&& task) {
  // One contiguous run of channel blocks per thread, walked sample by
  // sample. How blocks are grouped changes no result: every lane sees the
  // same operations in any group.
  const std::size_t groups = std::min(pool.size(), blocks_);
  pool.run(groups, [&](std::size_t g, std::size_t) { task(blocks_ * g / groups, blocks_ * (g + 1) / groups); });
}

void SpanSolver::finish_exponentials(std::size_t b0, std::size_t b1, double* S) {
  for (std::size_t j = 0; j < in_.nz; ++j) {
    const std::uint32_t* flags = flags_.data() + j * blocks_;
    for (std::size_t b = b0; b < b1; ++b)
      if (flags[b] != 0) finish_flagged(S + j * ld_ + b * kLanes, flags[b], scale_[b]);
  }
}

Lanes SpanSolver::pump_factor(std::size_t b, double level, const double* S) const {
  // The factor that brings each pump of block b to its pinned level at the
  // last sample; the other lanes get 1, which changes nothing.
  const std::size_t r0 = b * kLanes, first_pump = std::max(r0, Ns_), end = std::min(r0 + kLanes, in_.N);
  Lanes factor = broadcast(1.0);
  for (std::size_t i = first_pump; i < end; ++i) {
    const double target = std::pow(10.0, (pinned_dB_[i] + level) / 10);
    factor[i - r0] = target / S[i + (in_.nz - 1) * ld_];
  }
  return factor;
}

void SpanSolver::pump_factors(double level, const double* S) {
  for (std::size_t b = Ns_ / kLanes; b < blocks_; ++b) factor_[b] = pump_factor(b, level, S);
}

void SpanSolver::sweep_dense_blocks(std::size_t b0, std::size_t b1, double level) {
  // In place: each block reads its column 0 (the factor of its
  // exponentials) before overwriting it.
  const std::size_t nz = in_.nz, ld = ld_;
  for (std::size_t b = b0; b < b1; ++b) scale_[b] = load_lanes(S_ + b * kLanes);
  const VectorExp exp;
  for (std::size_t j = 0; j < nz; ++j) {
    const double zj = in_.z[j];
    std::uint32_t* flags = flags_.data() + j * blocks_;
    for (std::size_t b = b0; b < b1; ++b) {
      const Lanes x = load_lanes(X_ + j * ld + b * kLanes);
      const Lanes arg = load_lanes(slope_.data() + b * kLanes) * zj + x;
      store_lanes(S_ + j * ld + b * kLanes, exp_times_or_arg(exp, arg, scale_[b], flags[b]));
    }
  }
  finish_exponentials(b0, b1, S_);
  for (std::size_t b = std::max(b0, Ns_ / kLanes); b < b1; ++b) {
    const Lanes factor = pump_factor(b, level, S_);
    for (std::size_t j = 0; j < nz; ++j)
      store_lanes(S_ + j * ld + b * kLanes, load_lanes(S_ + j * ld + b * kLanes) * factor);
  }
}

void SpanSolver::carry_columns(std::size_t j0, std::size_t j1, Lanes* acc) const {
  // The running integrals alone (acc += Y(i,j)·(h_j + h_next)/2 in column
  // order), the same sums integrate_columns() forms, but nothing stored:
  // what the next part needs, as early as possible.
  const std::size_t nz = in_.nz, ld = ld_, blocks = blocks_;
  const double* h = in_.h;
  for (std::size_t j = j0; j < j1; ++j) {
    const double upper = (h[j] + h[std::min(j + 1, nz - 1)]) * 0.5;
    const double* ycol = Y_ + j * ld;
    for (std::size_t b = 0; b < blocks; ++b) acc[b] = acc[b] + load_lanes(ycol + b * kLanes) * upper;
  }
}

void SpanSolver::integrate_columns(std::size_t j0, std::size_t j1, Lanes* acc, std::size_t*& listed) {
  // S(i,j) = exp(E(i,j) + X(i,j))·S(i,0) into the new profile, with the
  // running integrals X(i,j) = acc + Y(i,j)·h_j/2, then acc += Y(i,j)·(h_j +
  // h_next)/2, in column order (see running_integrals).
  const std::size_t nz = in_.nz, ld = ld_, blocks = blocks_;
  const double* h = in_.h;
  const VectorExp exp;
  for (std::size_t j = j0; j < j1; ++j) {
    const std::size_t next = std::min(j + 1, nz - 1);
    const double diag = h[j] * 0.5;
    const double upper = (h[j] + h[next]) * 0.5;
    const double zj = in_.z[j];
    const double* ycol = Y_ + j * ld;
    double* col = next_ + j * ld;
    std::uint32_t* flags = flags_.data() + j * blocks;
    for (std::size_t b = 0; b < blocks; ++b) {
      const Lanes v = load_lanes(ycol + b * kLanes);
      const Lanes x = acc[b] + v * diag;
      acc[b] = acc[b] + v * upper;
      const Lanes arg = load_lanes(slope_.data() + b * kLanes) * zj + x;
      store_lanes(col + b * kLanes, exp_times_or_arg(exp, arg, scale_[b], flags[b]));
      // List the blocks with lanes left to std::exp (about one in five),
      // without a branch: the slot is overwritten unless kept.
      *listed = j * blocks + b;
      listed += flags[b] != 0;
    }
  }
}

void SpanSolver::finish_listed(const std::size_t* begin, const std::size_t* end) {
  for (const std::size_t* at = begin; at != end; ++at) {
    const std::size_t j = *at / blocks_, b = *at % blocks_;
    finish_flagged(next_ + j * ld_ + b * kLanes, flags_[*at], scale_[b]);
  }
}

void SpanSolver::sweep_part(std::size_t p, double level) {
  const std::size_t blocks = blocks_, parts = parts_.size() - 1;
  const std::size_t c0 = parts_[p], c1 = parts_[p + 1];
  // The running integrals at c0 (from the part before; zero for the first),
  // at c1 (for the part after; the last part's are the sweep's end sums)
  // and along this part's exponentials.
  Lanes* at_start = carry_.data() + p * blocks;
  Lanes* at_end = p + 1 < parts ? carry_.data() + (p + 1) * blocks : acc_.data();
  Lanes* running = running_.data() + p * blocks;
  std::size_t* const listed = listed_.data() + c0 * blocks;  // this part's columns' share
  std::size_t* listed_end = listed;
  if (p == 0) std::fill(at_end, at_end + blocks, broadcast(0.0));  // part 0 starts from the zeros start() left

  // This part's columns of Y = Cd·S from the profile being swept (S_, read
  // only), a chunk at a time so that Eigen's share stays small. The first
  // part uses each chunk while it is in cache: alone, it finishes it;
  // otherwise it carries the integrals over it for the next part.
  for (std::size_t j0 = c0, j1 = 0; j0 < c1; j0 = j1) {
    j1 = CouplingKernel::chunk_end(j0, c1, kChunkColumns);
    kernel_.product(S_, ld_, j0, j1, Y_);
    if (p == 0 && parts == 1) integrate_columns(j0, j1, at_end, listed_end);
    if (p == 0 && parts > 1) carry_columns(j0, j1, at_end);
  }
  if (parts > 1) {
    if (p > 0) {
      if (!relay_.wait(p, round_)) return;  // an earlier part failed
      std::copy(at_start, at_start + blocks, at_end);
      carry_columns(c0, c1, at_end);
    }
    if (p + 1 < parts) relay_.post(p + 1, round_);
    // The integrals once more, now with the exponentials, while the next
    // part carries on.
    std::copy(at_start, at_start + blocks, running);
    integrate_columns(c0, c1, running, listed_end);
  }
  finish_listed(listed, listed_end);
  if (p + 1 == parts) pump_factors(level, next_);
}

void SpanSolver::find_poisoned_rows() {
  // Only rows whose running integral ended non-finite can hold a
  // non-finite Y.
  poisoned_.clear();
  for (std::size_t b = 0; b < blocks_; ++b)
    poison_rows(Y_, ld_, b * kLanes, kLanes, in_.nz, acc_[b],
                [&](std::size_t r, std::size_t last) { poisoned_.emplace_back(r, last); });
}

void SpanSolver::settle_part(std::size_t p) {
  const std::size_t c0 = parts_[p], c1 = parts_[p + 1], ld = ld_;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [r, last] : poisoned_)
    for (std::size_t j = c0; j < std::min(c1, last - 1); ++j) next_[r + j * ld] = nan;
  for (std::size_t b = Ns_ / kLanes; b < blocks_; ++b)
    for (std::size_t j = c0; j < c1; ++j) {
      double* q = next_ + j * ld + b * kLanes;
      store_lanes(q, load_lanes(q) * factor_[b]);
    }
}

void SpanSolver::sweep(double level, parallel::ThreadPool& pool) {
  if (blocks_ == 0) return;
  if (product_ == WeightProduct::dense) {
    coupling_product(pool);
    const Eigen::OuterStride<> stride(static_cast<Eigen::Index>(ld_));
    const Eigen::Index N = static_cast<Eigen::Index>(in_.N), nz = static_cast<Eigen::Index>(in_.nz);
    StridedMap(X_, N, nz, stride).noalias() = ConstStridedMap(Y_, N, nz, stride) * ConstMatrixMap(W_.data(), nz, nz);
    run_groups(pool, [&](std::size_t b0, std::size_t b1) { sweep_dense_blocks(b0, b1, level); });
    return;
  }
  // Every part reads the whole of column 0 and its own columns of the
  // profile being swept, and writes its columns of the next one.
  const std::size_t parts = parts_.size() - 1;
  for (std::size_t b = 0; b < blocks_; ++b) scale_[b] = load_lanes(S_ + b * kLanes);
  ++round_;
  relay_.clear_abandonment();
  pool.run(parts, [&](std::size_t p, std::size_t) {
    try {
      sweep_part(p, level);
    } catch (...) {
      relay_.abandon();
      throw;
    }
  });
  // Then the poisoned rows and the pinned pumps, which need the whole sweep.
  find_poisoned_rows();
  pool.run(parts, [&](std::size_t p, std::size_t) { settle_part(p); });
  std::swap(S_, next_);
  std::swap(S_store_, next_store_);
}

void SpanSolver::solve(const SpanInputs& in, parallel::ThreadPool& pool, WeightProduct product) {
  start(in, pool, product);
  if (blocks_ == 0) return;
  double level = 0.0;  // ramp level c_m in dB, summed in ramp order
  for (std::size_t m = 1; m < ramp_.size(); ++m) {
    level = level + ramp_[m - 1];
    sweep(level, pool);
    // A NaN in the profile never leaves it again (the coupling product
    // spreads it to every row, 0·NaN included), so the span is already known
    // to diverge: the sweeps left would only cost time.  Only a sweep that met
    // a non-finite value can have made one.
    if (!poisoned_.empty() && profile_has_nan()) return;
  }
}

bool SpanSolver::profile_has_nan() const {
  for (std::size_t j = 0; j < in_.nz; ++j)
    for (std::size_t i = 0; i < in_.N; ++i)
      if (std::isnan(S_[i + j * ld_])) return true;
  return false;
}

std::vector<double> solve_power_profiles(std::size_t Ns, std::size_t N, const double* Cd, const double* h,
                                         const double* P0, const double* A2, const double* z, std::size_t nz,
                                         const double* Dir, WeightProduct product, std::size_t threads) {
  std::vector<double> result(nz * N);
  if (nz == 0 || N == 0) return result;
  parallel::ThreadPool pool(threads);
  SpanSolver solver;
  solver.solve(SpanInputs{Ns, N, nz, Cd, h, P0, A2, z, Dir}, pool, product);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < nz; ++j) result[j + i * nz] = solver.power(i, j) * 1000;
  return result;
}

}  // namespace power_profile
