#include "power_profile/span_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "contract/contract.h"
#include "parallel/thread_pool.h"
#include "simd/lanes.h"
#include "power_profile/pump_ramp.h"
#include "power_profile/running_integral.h"

namespace power_profile {

using simd::Lanes;
using simd::kLanes;
using simd::load_lanes;
using simd::store_lanes;
using simd::broadcast;
using simd::aligned_zeros;
using simd::kAlignSlack;

namespace {

// A sweep that diverges must read as NaN, which the driver reports, rather
// than as stray infinities or zeros. The integrals mark it: a non-finite
// Y(r, L) leaves X(r, j) non-finite for j >= L, and the sweep also sets
// X(r, j) = NaN for j < L - 1 (what multiplying the zeros of the dense
// trapezoid weights by it gives). Calls poison(r, last) for every row with a
// non-finite value, `last` one past its last non-finite column. Only rows
// whose running integral ended non-finite (`sums`) can have one, and are
// searched.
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

SpanSizes SpanSizes::of(std::size_t N, std::size_t nz, std::size_t threads) {
  SpanSizes s;
  s.ld = (N + kLanes - 1) / kLanes * kLanes;
  s.blocks = s.ld / kLanes;
  s.parts = SweepSchedule::part_count(nz, threads);
  s.profile = s.ld * nz;
  s.block_samples = s.blocks * nz;
  s.packed = CouplingKernel::packed_doubles(N);
  s.carried = SweepSchedule::carried_lanes(s.parts, s.blocks);
  return s;
}

double SpanSizes::bytes(std::size_t ramp) const {
  const double d = sizeof(double), lane = sizeof(Lanes), slack = static_cast<double>(kAlignSlack);
  // S, the next S and Y; the kernel's packed Cd (each aligned, with slack).
  double b = d * (3.0 * (static_cast<double>(profile) + slack) + static_cast<double>(packed) + slack);
  // Flags (32 bits) and the list of flagged blocks (an index) per block and sample.
  b += static_cast<double>(block_samples) * (sizeof(std::uint32_t) + sizeof(std::size_t));
  // Slope, start powers and pinned levels per row; the poisoned rows (a pair
  // per row at most); integrals, scales and pump factors per block; the
  // schedule's lanes, cuts and relay signals; the ramp.
  b += static_cast<double>(ld) * (3.0 * d + 2.0 * sizeof(std::size_t));
  b += lane * (3.0 * static_cast<double>(blocks) + static_cast<double>(carried));
  b += static_cast<double>(parts) * sizeof(std::size_t) * 2.0 + sizeof(std::size_t);
  b += d * static_cast<double>(ramp);
  return b;
}

void SpanSolver::resize(const SpanSizes& sizes) {
  sizes_ = sizes;
  S_ = aligned_zeros(S_store_, sizes.profile);
  Y_ = aligned_zeros(Y_store_, sizes.profile);
  next_ = aligned_zeros(next_store_, sizes.profile);
  flags_.assign(sizes.block_samples, 0);
  listed_.assign(sizes.block_samples, 0);
  slope_.assign(sizes.ld, 0.0);
  start_.assign(sizes.ld, 0.0);
  pinned_dB_.assign(sizes.ld, 0.0);
  acc_.assign(sizes.blocks, broadcast(0.0));
  scale_.assign(sizes.blocks, broadcast(0.0));
  factor_.assign(sizes.blocks, broadcast(1.0));
  poisoned_.clear();
  poisoned_.reserve(sizes.ld);
}

std::size_t SpanSolver::start(const SpanInputs& in, parallel::ThreadPool& pool) {
  in_ = in;
  const std::size_t N = in.N, nz = in.nz;
  ramp_.clear();
  if (nz == 0 || N == 0) {
    sizes_ = SpanSizes{};
    return 0;
  }
  Ns_ = std::min(in.Ns, N);
  resize(SpanSizes::of(N, nz, pool.size()));
  const std::size_t ld = sizes_.ld, blocks = sizes_.blocks;
  kernel_.prepare(N, in.Cd);
  schedule_.plan(nz, pool.size(), blocks);
  LINK_EXPECT(schedule_.parts() == sizes_.parts, "SpanSolver: the schedule and the sizes disagree");

  double Ps = 0.0;
  double Pp = 0.0;
  for (std::size_t i = 0; i < Ns_; ++i) Ps = Ps + in.P0[i];
  for (std::size_t i = Ns_; i < N; ++i) Pp = Pp + in.P0[i];
  const double t = pump_ratio(Ps, Pp);
  ramp_ = pump_ramp(t);

  // Per channel, zero on the padding rows: E(i,j) = slope_i·z_j, the start
  // powers (pumps reduced by t) and the pumps' reduced launch power in dB.
  for (std::size_t i = 0; i < N; ++i) {
    slope_[i] = -in.Dir[i] * in.A2[i];
    start_[i] = i < Ns_ ? in.P0[i] : in.P0[i] / t;
    if (i >= Ns_) pinned_dB_[i] = 10 * std::log10(in.P0[i] / t);
  }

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
      double* col = S_ + j * ld;
      std::uint32_t* flags = flags_.data() + j * blocks;
      for (std::size_t b = b0; b < b1; ++b)
        store_lanes(col + b * kLanes, exp_times_or_arg(exp, acc_[b] * in.z[j], scale_[b], flags[b]));
    }
    finish_exponentials(b0, b1, S_);
  });
  return ramp_.size() - 1;
}

template <class Task>
void SpanSolver::run_groups(parallel::ThreadPool& pool, Task&& task) {
  // One contiguous run of channel blocks per thread, walked sample by
  // sample. How blocks are grouped changes no result: every lane sees the
  // same operations in any group.
  const std::size_t blocks = sizes_.blocks, groups = std::min(pool.size(), blocks);
  pool.run(groups, [&](std::size_t g, std::size_t) { task(blocks * g / groups, blocks * (g + 1) / groups); });
}

void SpanSolver::finish_exponentials(std::size_t b0, std::size_t b1, double* S) {
  const std::size_t ld = sizes_.ld, blocks = sizes_.blocks;
  for (std::size_t j = 0; j < in_.nz; ++j) {
    const std::uint32_t* flags = flags_.data() + j * blocks;
    for (std::size_t b = b0; b < b1; ++b)
      if (flags[b] != 0) finish_flagged(S + j * ld + b * kLanes, flags[b], scale_[b]);
  }
}

Lanes SpanSolver::pump_factor(std::size_t b, double level, const double* S) const {
  // The factor that brings each pump of block b to its pinned level at the
  // last sample; the other lanes get 1, which changes nothing.
  const std::size_t r0 = b * kLanes, first_pump = std::max(r0, Ns_), end = std::min(r0 + kLanes, in_.N);
  Lanes factor = broadcast(1.0);
  for (std::size_t i = first_pump; i < end; ++i) {
    const double target = std::pow(10.0, (pinned_dB_[i] + level) / 10);
    factor[i - r0] = target / S[i + (in_.nz - 1) * sizes_.ld];
  }
  return factor;
}

void SpanSolver::carry_columns(std::size_t j0, std::size_t j1, Lanes* acc) const {
  // The running integrals alone, the same sums integrate_columns() forms,
  // but nothing stored: what the next part needs, as early as possible.
  const std::size_t nz = in_.nz, ld = sizes_.ld, blocks = sizes_.blocks;
  for (std::size_t j = j0; j < j1; ++j) {
    const TrapezoidStep w = trapezoid_step(in_.h, j, nz);
    const double* ycol = Y_ + j * ld;
    for (std::size_t b = 0; b < blocks; ++b) acc[b] = carried_past(acc[b], load_lanes(ycol + b * kLanes), w);
  }
}

void SpanSolver::integrate_columns(std::size_t j0, std::size_t j1, Lanes* acc, std::size_t*& listed) {
  // S(i,j) = exp(E(i,j) + X(i,j))·S(i,0) into the new profile, with the
  // running integrals X, in column order.
  const std::size_t nz = in_.nz, ld = sizes_.ld, blocks = sizes_.blocks;
  const VectorExp exp;
  const double* scale_doubles = reinterpret_cast<const double*>(scale_.data());
  for (std::size_t j = j0; j < j1; ++j) {
    const TrapezoidStep w = trapezoid_step(in_.h, j, nz);
    const double zj = in_.z[j];
    const double* ycol = Y_ + j * ld;
    double* col = next_ + j * ld;
    std::uint32_t* flags = flags_.data() + j * blocks;
    for (std::size_t b = 0; b < blocks; ++b) {
      const Lanes y = load_lanes(ycol + b * kLanes);
      const Lanes x = integral_at(acc[b], y, w);
      acc[b] = carried_past(acc[b], y, w);
      store_lanes(col + b * kLanes, load_lanes(slope_.data() + b * kLanes) * zj + x);
    }
    exp.in_place(col, scale_doubles, blocks, flags);
    // List the blocks with lanes left to std::exp (about one in five),
    // without a branch: the slot is overwritten unless kept.
    for (std::size_t b = 0; b < blocks; ++b) {
      *listed = j * blocks + b;
      listed += flags[b] != 0;
    }
  }
}

void SpanSolver::finish_listed(const std::size_t* begin, const std::size_t* end) {
  const std::size_t blocks = sizes_.blocks;
  for (const std::size_t* at = begin; at != end; ++at) {
    const std::size_t j = *at / blocks, b = *at % blocks;
    finish_flagged(next_ + j * sizes_.ld + b * kLanes, flags_[*at], scale_[b]);
  }
}

void SpanSolver::sweep_part(std::size_t p, double level) {
  const std::size_t blocks = sizes_.blocks, parts = schedule_.parts();
  const std::size_t c0 = schedule_.begin(p), c1 = schedule_.end(p);
  // The running integrals at c0 (from the part before; zero for the first),
  // at c1 (for the part after; the last part's are the sweep's end sums)
  // and along this part's exponentials.
  Lanes* at_start = schedule_.at_start(p);
  Lanes* at_end = p + 1 < parts ? schedule_.at_start(p + 1) : acc_.data();
  std::size_t* const listed = listed_.data() + c0 * blocks;  // this part's columns' share
  std::size_t* listed_end = listed;
  if (p == 0) std::fill(at_end, at_end + blocks, broadcast(0.0));

  // This part's columns of Y = Cd·S from the profile being swept (S_, read
  // only), a chunk at a time. The first part uses each chunk while it is in
  // cache: alone, it finishes it; otherwise it carries the integrals over it
  // for the next part.
  for (std::size_t j0 = c0, j1 = 0; j0 < c1; j0 = j1) {
    j1 = SweepSchedule::chunk_end(j0, c1);
    kernel_.product(S_, sizes_.ld, j0, j1, Y_);
    if (p == 0 && parts == 1) integrate_columns(j0, j1, at_end, listed_end);
    if (p == 0 && parts > 1) carry_columns(j0, j1, at_end);
  }
  if (parts > 1) {
    const bool last = p + 1 == parts;
    if (p > 0 && !schedule_.take_over(p)) return;  // an earlier part failed
    if (p > 0 && !last) {
      std::copy(at_start, at_start + blocks, at_end);
      carry_columns(c0, c1, at_end);
    }
    if (!last) schedule_.hand_on(p);
    // The integrals once more, now with the exponentials, while the next
    // part carries on. No part waits for the last one's end sums: it forms
    // them along its exponentials (the same steps carry_columns takes).
    Lanes* running = last ? at_end : schedule_.running(p);
    std::copy(at_start, at_start + blocks, running);
    integrate_columns(c0, c1, running, listed_end);
  }
  finish_listed(listed, listed_end);
  if (p + 1 == parts)
    for (std::size_t b = Ns_ / kLanes; b < blocks; ++b) factor_[b] = pump_factor(b, level, next_);
}

void SpanSolver::find_poisoned_rows() {
  poisoned_.clear();
  for (std::size_t b = 0; b < sizes_.blocks; ++b)
    poison_rows(Y_, sizes_.ld, b * kLanes, kLanes, in_.nz, acc_[b],
                [&](std::size_t r, std::size_t last) { poisoned_.emplace_back(r, last); });
}

void SpanSolver::settle_part(std::size_t p) {
  const std::size_t c0 = schedule_.begin(p), c1 = schedule_.end(p), ld = sizes_.ld;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [r, last] : poisoned_)
    for (std::size_t j = c0; j < std::min(c1, last - 1); ++j) next_[r + j * ld] = nan;
  for (std::size_t b = Ns_ / kLanes; b < sizes_.blocks; ++b)
    for (std::size_t j = c0; j < c1; ++j) {
      double* q = next_ + j * ld + b * kLanes;
      store_lanes(q, load_lanes(q) * factor_[b]);
    }
}

void SpanSolver::sweep(double level, parallel::ThreadPool& pool) {
  if (sizes_.blocks == 0) return;
  LINK_EXPECT(schedule_.parts() <= pool.size(), "SpanSolver::sweep: more parts than the pool has threads");
  // Every part reads the whole of column 0 and its own columns of the
  // profile being swept, and writes its columns of the next one.
  const std::size_t parts = schedule_.parts();
  for (std::size_t b = 0; b < sizes_.blocks; ++b) scale_[b] = load_lanes(S_ + b * kLanes);
  schedule_.next_round();
  pool.run(parts, [&](std::size_t p, std::size_t) {
    try {
      sweep_part(p, level);
    } catch (...) {
      schedule_.abandon();
      throw;
    }
  });
  // Then the poisoned rows and the pinned pumps, which need the whole sweep.
  find_poisoned_rows();
  pool.run(parts, [&](std::size_t p, std::size_t) { settle_part(p); });
  std::swap(S_, next_);
  std::swap(S_store_, next_store_);
}

void SpanSolver::solve(const SpanInputs& in, parallel::ThreadPool& pool) {
  start(in, pool);
  if (sizes_.blocks == 0) return;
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
      if (std::isnan(S_[i + j * sizes_.ld])) return true;
  return false;
}

}  // namespace power_profile
