#include "power_profile/converged_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "power_profile/converged_pass_kernel.h"
#include "power_profile/converged_product.h"
#include "power_profile/exact_exp.h"
#include "simd/lanes.h"

namespace power_profile {

using simd::aligned_zeros;
using simd::broadcast;
using simd::kAlignSlack;
using simd::load_lanes;
using simd::store_lanes;

namespace {

// Mixing depth: how many earlier passes Anderson mixing combines.
constexpr std::size_t kMixingDepth = 6;

// The smallest step the mixing is damped to.
constexpr double kLeastDamping = 1.0 / 16;
// A pass that moves the counter-propagating channels by more than this
// (somewhere along the span) is swinging, not converging.
constexpr double kSwing_dB = 20.0;
// Continuation: the step between launch levels, the smallest it is cut to,
// and how tightly each level before the last is solved.
constexpr double kLevelStep_dB = 3.0;
constexpr double kLeastLevelStep_dB = 0.05;
constexpr double kLevelTol_dB = 1e-2;

const double kDbPerNeper = 10.0 / std::log(10.0);

std::size_t whole_blocks(std::size_t n) { return (n + kLanes - 1) / kLanes * kLanes; }

// Whether all `blocks` lane blocks from p are finite: v·0 is 0 for a finite
// v and NaN for an infinite or NaN one.
bool all_finite(const double* p, std::size_t blocks) {
  Lanes sum = broadcast(0.0);
  for (std::size_t k = 0; k < blocks; ++k) sum = sum + load_lanes(p + k * kLanes) * 0.0;
  for (std::size_t k = 0; k < kLanes; ++k)
    if (!(sum[k] == 0.0)) return false;
  return true;
}

}  // namespace

double ConvergedSolver::working_doubles(double N, double Nb, double nz) {
  const double lanes = static_cast<double>(kLanes);
  const double ld = N + 2.0 * lanes, ldf = N + lanes, ldb = Nb + lanes;
  // The profile and the forward rows' exponents, the padded coupling rows,
  // the per-row vectors, the log-powers, their images and the mixing
  // history, the passes' lanes (7 per row of the larger set) and the mixed
  // rows' log launch powers; the arrays that start on 64-byte boundaries
  // take a slack each.
  return 2.0 * ld * nz + 5.0 * static_cast<double>(kAlignSlack) + N * (ldf + ldb) + 4.0 * ld + N + 2.0 * Nb * nz +
         AndersonMixing::working_doubles(Nb * nz, static_cast<double>(kMixingDepth)) + 8.0 * ld + Nb;
}

double ConvergedSolver::operations(double N, double nz) {
  // Each pass: a product of a coupling row block with a profile column per
  // correction (about two per step, four allowed for), the exponentials
  // and the comparisons; the mixing is small beside it.
  return static_cast<double>(kMaxIterations) * nz * (4.0 * 2.0 * N * N + 60.0 * N);
}

void ConvergedSolver::arrange(const SpanInputs& in) {
  in_ = in;
  N_ = in.N;
  nz_ = in.nz;
  const std::size_t N = N_, Ns = std::min(in.Ns, N);
  // Signals and co-propagating pumps march forward from z[0]; the rest
  // backward from z[nz-1]. Signals keep their rows, which the fits read.
  row_.assign(N, 0);
  channel_.clear();
  std::vector<std::size_t> backward;
  for (std::size_t i = 0; i < N; ++i) {
    if (i < Ns || in.Dir[i] > 0) {
      row_[i] = channel_.size();
      channel_.push_back(i);
    } else {
      backward.push_back(i);
    }
  }
  nf_ = channel_.size();
  nb_ = backward.size();
  ldf_ = whole_blocks(nf_);
  ld_ = ldf_ + whole_blocks(nb_);
  channel_.resize(ldf_, N);
  for (std::size_t k = 0; k < nb_; ++k) {
    row_[backward[k]] = ldf_ + k;
    channel_.push_back(backward[k]);
  }
  channel_.resize(ld_, N);  // N marks padding

  const std::size_t ldb = ld_ - ldf_;
  // On 64-byte boundaries, so that no lane block of the product's loads
  // straddles two cache lines (where the heap happened to put them decided
  // a fifth of a converged span's time).
  CF_ = aligned_zeros(CF_store_, N * ldf_);
  CB_ = aligned_zeros(CB_store_, N * ldb);
  // Column c of the coupling blocks multiplies profile row c (c < nf_, a
  // forward row) or ldf_ + c - nf_ (a backward row); the row sums of |Cd|
  // within each set bound how a change of its powers moves its exponents.
  std::vector<double> rowsum(ld_, 0.0);
  for (std::size_t c = 0; c < N; ++c) {
    const std::size_t source = channel_[c < nf_ ? c : ldf_ + (c - nf_)];
    for (std::size_t r = 0; r < ld_; ++r) {
      const std::size_t k = channel_[r];
      if (k == N) continue;
      const double v = in.Cd[k + source * N];
      if (r < ldf_) {
        CF_[r + c * ldf_] = v;
        if (c < nf_) rowsum[r] += std::fabs(v);
      } else {
        CB_[(r - ldf_) + c * ldb] = v;
        if (c >= nf_) rowsum[r] += std::fabs(v);
      }
    }
  }
  rowsum_f_ = ldf_ > 0 ? *std::max_element(rowsum.begin(), rowsum.begin() + static_cast<std::ptrdiff_t>(ldf_)) : 0.0;
  rowsum_b_ = ldb > 0 ? *std::max_element(rowsum.begin() + static_cast<std::ptrdiff_t>(ldf_), rowsum.end()) : 0.0;

  slope_.assign(ld_, 0.0);
  launch_.assign(ld_, 0.0);
  for (std::size_t r = 0; r < ld_; ++r) {
    const std::size_t k = channel_[r];
    if (k == N) continue;
    slope_[r] = -in.Dir[k] * in.A2[k];
    launch_[r] = in.P0[k];
  }
  counted_.assign(ldf_, 0.0);
  for (std::size_t r = 0; r < nf_; ++r) counted_[r] = launch_[r] != 0.0 ? 1.0 : 0.0;
  P_ = aligned_zeros(P_store_, ld_ * nz_);
  column_.assign(N_, 0.0);
  work_ = aligned_zeros(work_store_, 7 * std::max(ldf_, ld_ - ldf_));
}

PassViews ConvergedSolver::views() {
  PassViews v;
  v.h = in_.h;
  v.z = in_.z;
  v.nz = nz_;
  v.N = N_;
  v.nf = nf_;
  v.ldf = ldf_;
  v.ld = ld_;
  v.P = P_;
  v.E = E_.empty() ? nullptr : E_.data();
  v.CF = CF_;
  v.CB = CB_;
  v.slope = slope_.data();
  v.launch = launch_.data();
  v.counted = counted_.data();
  v.rowsum_f = rowsum_f_;
  v.rowsum_b = rowsum_b_;
  v.inner_tol = inner_tol_;
  v.active = active_.data();
  v.na = active_.size();
  v.log_launch = log_launch_.data();
  v.gx = gx_.data();
  v.column = column_.data();
  v.work = work_;
  return v;
}

ForwardPass ConvergedSolver::forward_pass() { return kernels_->forward_pass(views()); }

double ConvergedSolver::backward_pass() {
  // The launch powers of the mixed rows move with the continuation level.
  log_launch_.resize(active_.size());
  for (std::size_t a = 0; a < active_.size(); ++a) log_launch_[a] = std::log(launch_[active_[a]]);
  return kernels_->backward_pass(views());
}

void ConvergedSolver::start_at(double level) {
  // The forward channels attenuated only, and the counter-propagating ones
  // that a backward pass makes of them, launched `level` nepers off.
  const VectorExp e;
  const std::size_t blocks = ldf_ / kLanes, nz = nz_, na = active_.size();
  for (std::size_t j = 0; j < nz; ++j) {
    double* E = E_.empty() ? nullptr : E_.data() + j * ldf_;
    for (std::size_t b = 0; b < blocks; ++b) {
      const Lanes arg = load_lanes(slope_.data() + b * kLanes) * in_.z[j];
      if (E != nullptr) store_lanes(E + b * kLanes, arg);
      store_lanes(P_ + j * ld_ + b * kLanes, exp_times(e, arg, load_lanes(launch_.data() + b * kLanes)));
    }
  }
  set_level(level);
  if (na > 0) {
    backward_pass();
    x_ = gx_;
  }
}

void ConvergedSolver::set_level(double level) {
  // Shifts the launch powers of the mixed channels to `level` nepers off
  // their own, and the iterate with them.
  const double shift = level - level_;
  for (std::size_t a = 0; a < active_.size(); ++a) launch_[active_[a]] = given_[a] * std::exp(level);
  for (double& v : x_) v += shift;
  level_ = level;
}

ConvergedSolver::Outcome ConvergedSolver::iterate(double tol_dB, std::size_t max_iterations, ConvergedReport& report) {
  const std::size_t nz = nz_, na = active_.size();
  mixing_.reset(na * nz, kMixingDepth);
  // The mixing's step: plain while the residual falls; halved, with the
  // history forgotten, whenever it grows well above the best so far.
  double best_moved = std::numeric_limits<double>::infinity(), damping = 1.0;
  for (std::size_t it = 1; it <= max_iterations; ++it) {
    for (std::size_t j = 0; j < nz; ++j)
      for (std::size_t a = 0; a < na; ++a) P_[active_[a] + j * ld_] = std::exp(x_[a + j * na]);
    const ForwardPass forward = forward_pass();
    double inner = forward.inner;
    // Nothing held fixed: one pass is the solution.
    const double change = na == 0 ? 0.0 : forward.change;
    const double back = backward_pass();
    if (!(back <= inner)) inner = back;

    double moved = 0.0;
    for (std::size_t k = 0; k < na * nz; ++k) {
      const double d = std::fabs(gx_[k] - x_[k]);
      if (!(d <= moved)) moved = d;
    }
    const bool finite = all_finite(P_, ld_ * nz / kLanes);
    const double residual = kDbPerNeper * std::max({change, moved, inner});
    ++report.iterations;
    report.residual_dB = residual;
    if (!finite || std::isnan(change) || std::isnan(moved) || std::isnan(inner)) return Outcome::overflow;
    // Pumps too strong for the plain passes swing from undepleted to
    // exhausted and back; the caller raises them gradually instead.
    if (kDbPerNeper * moved > kSwing_dB) return Outcome::swinging;
    if (residual <= tol_dB) return Outcome::converged;
    if (moved > 2.0 * best_moved) {
      damping = std::max(damping * 0.5, kLeastDamping);
      mixing_.restart();
    }
    best_moved = std::min(best_moved, moved);
    mixing_.next(x_.data(), gx_.data(), damping);
  }
  return Outcome::exhausted;
}

ConvergedReport ConvergedSolver::solve(const SpanInputs& in, double tol_dB, std::size_t max_iterations) {
  ConvergedReport report;
  if (in.N == 0 || in.nz == 0) {
    N_ = nz_ = ld_ = 0;
    report.converged = true;
    return report;
  }
  arrange(in);
  const std::size_t nz = nz_;
  if (nz == 1) {
    // One sample: every channel at its launch power, nothing to integrate.
    std::copy(launch_.begin(), launch_.end(), P_);
    report.iterations = 1;
    report.converged = true;
    return report;
  }
  // Each step of a march is solved so that what it leaves, accumulated
  // over every step, stays far below the tolerance.
  const double tol_neper = tol_dB / kDbPerNeper;
  inner_tol_ = std::min(1e-11, std::max(1e-15, tol_neper / (20.0 * static_cast<double>(nz))));

  // The mixed channels: counter-propagating ones with a positive launch
  // power (a zero one stays zero; a negative or NaN one has no profile).
  active_.clear();
  given_.clear();
  bool impossible = false;
  double counter_W = 0.0, forward_W = 0.0;
  for (std::size_t r = 0; r < ldf_; ++r) forward_W += std::fabs(launch_[r]);
  for (std::size_t r = ldf_; r < ld_; ++r) {
    if (channel_[r] == N_) continue;
    if (launch_[r] > 0.0 && std::isfinite(launch_[r])) {
      active_.push_back(r);
      given_.push_back(launch_[r]);
      counter_W += launch_[r];
    } else if (!(launch_[r] == 0.0)) {
      impossible = true;
    }
  }
  const std::size_t na = active_.size();
  E_.assign(na > 0 ? ldf_ * nz : 0, 0.0);
  x_.assign(na * nz, 0.0);
  gx_.assign(na * nz, 0.0);
  level_ = 0.0;
  if (!impossible) {
    if (na > 0) start_at(0.0);  // else the one forward pass needs no estimate
    Outcome outcome = iterate(tol_dB, max_iterations, report);
    if (outcome == Outcome::swinging || outcome == Outcome::overflow) {
      // Continuation: the counter-propagating channels launched from 20 dB
      // below the forward channels' total power up to their own power, a few dB at a time, each level solved
      // loosely from the one before; a level that swings is approached in
      // smaller steps.
      const double ratio = std::max(counter_W / forward_W, 1.0);
      double level = -std::log(ratio) - 20.0 / kDbPerNeper, step = kLevelStep_dB / kDbPerNeper;
      std::vector<double> last_good;
      start_at(level);
      bool reached = false;
      while (!reached && report.iterations < max_iterations) {
        const bool final_level = level >= 0.0;
        outcome = iterate(final_level ? tol_dB : kLevelTol_dB, max_iterations - report.iterations, report);
        if (outcome == Outcome::converged) {
          if (final_level) {
            reached = true;
            break;
          }
          last_good = x_;
          const double next = std::min(level + step, 0.0);
          set_level(next);
          level = next;
        } else if (outcome == Outcome::exhausted) {
          break;
        } else {
          // Back to the last level solved, and a smaller step.
          step *= 0.5;
          if (step < kLeastLevelStep_dB / kDbPerNeper || last_good.empty()) break;
          const double back = level - 2.0 * step;  // the last good level
          level_ = back;
          x_ = last_good;
          const double next = back + step;
          set_level(next);
          level = next;
        }
      }
      outcome = reached ? Outcome::converged : outcome;
    }
    if (outcome == Outcome::converged) report.converged = true;
    if (outcome == Outcome::overflow || outcome == Outcome::swinging) impossible = true;
  }
  if (impossible) {
    report.diverged = true;
    std::fill(P_, P_ + ld_ * nz, std::numeric_limits<double>::quiet_NaN());
  }
  return report;
}

}  // namespace power_profile
