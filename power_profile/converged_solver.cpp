#include "power_profile/converged_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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
// Corrections of one step of a march, at most (they gain three or more
// digits each; two are the rule).
constexpr std::size_t kMaxCorrections = 12;

// Corrections of an exponent up to this size are applied to the power by
// a second-order series instead of an exponential (error below d³/6).
constexpr double kSeriesLimit = 1e-4;
// A march step whose exponents all move by at most this much from the sample
// before predicts its powers from that sample's by a series (exp_series).
constexpr double kStepSeriesLimit = 1.0 / 64;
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

// exp(arg)·scale, lane for lane as std::exp gives it.
inline Lanes exp_times(const VectorExp& e, Lanes arg, Lanes scale) {
  std::uint32_t flagged = 0;
  Lanes v = exp_times_or_arg(e, arg, scale, flagged);
  if (flagged != 0) {
    double t[kLanes];
    store_lanes(t, v);
    finish_flagged(t, flagged, scale);
    v = load_lanes(t);
  }
  return v;
}

// Lane by lane the larger of |a| and |d| (a holds magnitudes); a NaN in d
// is kept.
inline Lanes larger_magnitude(Lanes a, Lanes d) {
  const Lanes v = d < 0.0 ? -d : d;  // |d|; a NaN stays NaN
  return ((v <= a) | (a != a)) ? a : v;
}

// The largest lane of magnitudes (a NaN if any lane holds one).
inline double largest_lane(Lanes a) {
  double m = 0.0;
  for (std::size_t k = 0; k < kLanes; ++k)
    if (!(a[k] <= m)) m = a[k];
  return m;
}

// The integrals' end point as the samples before predict it: the last value
// for the first step, then the line through the last two, then the parabola
// through the last three.
inline Lanes predict(std::size_t steps, Lanes y1, Lanes y2, Lanes y3) {
  if (steps == 1) return y1;
  if (steps == 2) return y1 * 2.0 - y2;
  return (y1 - y2) * 3.0 + y3;
}

// The largest |a - b| over `blocks` lane blocks (padding rows hold zeros in
// both); a NaN is kept.
double max_abs_difference(const double* a, const double* b, std::size_t blocks) {
  Lanes m = broadcast(0.0);
  for (std::size_t k = 0; k < blocks; ++k)
    m = larger_magnitude(m, load_lanes(a + k * kLanes) - load_lanes(b + k * kLanes));
  return largest_lane(m);
}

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
  // the per-row vectors, the log-powers, their images and the mixing history.
  return 2.0 * ld * nz + 2.0 * static_cast<double>(kAlignSlack) + N * (ldf + ldb) + 4.0 * ld + N + 2.0 * Nb * nz +
         AndersonMixing::working_doubles(Nb * nz, static_cast<double>(kMixingDepth)) + 8.0 * ld;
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
  CF_.assign(N * ldf_, 0.0);
  CB_.assign(N * ldb, 0.0);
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
}

void ConvergedSolver::multiply(const double* C, std::size_t ldc, std::size_t blocks, std::size_t j, bool descending,
                               Lanes* y) {
  const double* pf = P_ + j * ld_;
  kernels_->product(C, ldc, blocks, pf, nf_, pf + ldf_, N_ - nf_, descending, column_.data(), reinterpret_cast<double*>(y));
}

ConvergedSolver::Pass ConvergedSolver::forward_pass() {
  // Row k at sample j: launch_k·exp(E_k(j)) with E_k(j) = slope_k·z_j +
  // acc_k + Y_k(j)·h_j/2, then acc_k += Y_k(j)·(h_j + h_next)/2: the ramp's
  // running integrals. E of the pass before is in E_, which this pass
  // overwrites after comparing.
  const std::size_t blocks = ldf_ / kLanes, nz = nz_;
  const double* h = in_.h;
  std::vector<Lanes> work(7 * blocks, broadcast(0.0));
  Lanes *acc = work.data(), *y = acc + blocks, *y1 = y + blocks, *y2 = y1 + blocks, *y3 = y2 + blocks,
        *next = y3 + blocks, *arg = next + blocks;
  const VectorExp e;
  // The products run over the columns alternately ascending and descending:
  // the columns read last are still in the first-level cache when the next
  // product starts (a block of 96 rows does not fit in it whole).
  bool descending = true;
  Pass pass;
  Lanes moved = broadcast(0.0);
  for (std::size_t j = 0; j < nz; ++j) {
    const double diag = h[j] * 0.5, upper = (h[j] + h[std::min(j + 1, nz - 1)]) * 0.5, zj = in_.z[j];
    double* col = P_ + j * ld_;
    // E_ is kept only while counter-propagating channels are mixed: without
    // them no pass is compared with another.
    double* E = E_.empty() ? nullptr : E_.data() + j * ldf_;
    if (j == 0) {
      std::copy(launch_.begin(), launch_.begin() + static_cast<std::ptrdiff_t>(ldf_), col);
      if (E != nullptr) std::fill(E, E + ldf_, 0.0);
      multiply(CF_.data(), ldf_, blocks, 0, descending = !descending, y);
    } else {
      const auto powers = [&](const Lanes* yj, double* out) {
        for (std::size_t b = 0; b < blocks; ++b) {
          arg[b] = load_lanes(slope_.data() + b * kLanes) * zj + (acc[b] + yj[b] * diag);
          store_lanes(out + b * kLanes, exp_times(e, arg[b], load_lanes(launch_.data() + b * kLanes)));
        }
      };
      for (std::size_t b = 0; b < blocks; ++b) next[b] = predict(j, y1[b], y2[b], y3[b]);
      // The predicted powers from those of the sample before: while no
      // exponent moves by more than kStepSeriesLimit they are the powers
      // before times the exponential's series of the move (y holds the
      // moves until the product below overwrites it).
      Lanes step = broadcast(0.0);
      for (std::size_t b = 0; b < blocks; ++b) {
        const Lanes a = load_lanes(slope_.data() + b * kLanes) * zj + (acc[b] + next[b] * diag);
        y[b] = a - arg[b];
        arg[b] = a;
        step = larger_magnitude(step, y[b]);
      }
      if (largest_lane(step) <= kStepSeriesLimit) {
        kernels_->scale_by_series(col - ld_, reinterpret_cast<const double*>(y), blocks, col);
      } else {
        powers(next, col);
      }
      double bound = 0.0;
      for (std::size_t it = 0; it < kMaxCorrections; ++it) {
        multiply(CF_.data(), ldf_, blocks, j, descending = !descending, y);
        // The corrected exponents differ from those of the powers in `col`
        // by d = diag·(Y - Y_before). While every |d| <= kSeriesLimit the
        // new powers are col·(1 + d + d²/2), within 2e-13 of exp (the
        // tolerance of a step is 1e-11): one exponential per sample.
        Lanes largest = broadcast(0.0);
        for (std::size_t b = 0; b < blocks; ++b) {
          const Lanes d = (y[b] - next[b]) * diag;
          largest = larger_magnitude(largest, d);
          next[b] = d;
        }
        const double dmax = largest_lane(largest);
        double* out = reinterpret_cast<double*>(next);
        if (dmax <= kSeriesLimit) {
          for (std::size_t b = 0; b < blocks; ++b) {
            const Lanes d = next[b];
            arg[b] = arg[b] + d;
            store_lanes(out + b * kLanes, load_lanes(col + b * kLanes) * (1.0 + d * (1.0 + d * 0.5)));
          }
        } else {
          powers(y, out);
        }
        // The exponents of the new powers use Y of the old ones: they are
        // off by at most h/2 · max row sum · the largest change.
        bound = diag * rowsum_f_ * max_abs_difference(out, col, blocks);
        std::copy(out, out + ldf_, col);
        for (std::size_t b = 0; b < blocks; ++b) next[b] = y[b];  // what the exponents now hold
        if (!(bound > inner_tol_)) break;
      }
      if (!(bound <= pass.inner)) pass.inner = bound;
      // How far the exponents moved since the pass before, over the rows
      // with power.
      for (std::size_t b = 0; E != nullptr && b < blocks; ++b) {
        const Lanes d = (arg[b] - load_lanes(E + b * kLanes)) * load_lanes(counted_.data() + b * kLanes);
        moved = larger_magnitude(moved, d);
        store_lanes(E + b * kLanes, arg[b]);
      }
    }
    for (std::size_t b = 0; b < blocks; ++b) {
      acc[b] = acc[b] + y[b] * upper;
      y3[b] = y2[b];
      y2[b] = y1[b];
      y1[b] = y[b];
    }
  }
  pass.change = largest_lane(moved);
  return pass;
}

double ConvergedSolver::backward_pass() {
  // Row k at sample j, from the end: launch_k·exp(slope_k·(z_j - z_L) -
  // (acc_k + Y_k(j)·h_{j+1}/2)), then acc_k += Y_k(j)·(h_{j+1} + h_j)/2: the
  // integral from z_j to z_L, trapezoid by trapezoid.
  const std::size_t ldb = ld_ - ldf_, blocks = ldb / kLanes, nz = nz_, last = nz - 1;
  if (blocks == 0) return 0.0;
  const double* h = in_.h;
  const double zL = in_.z[last];
  std::vector<Lanes> work(7 * blocks, broadcast(0.0));
  Lanes *acc = work.data(), *y = acc + blocks, *y1 = y + blocks, *y2 = y1 + blocks, *y3 = y2 + blocks,
        *next = y3 + blocks, *out = next + blocks;
  const double* slope = slope_.data() + ldf_;
  const double* launch = launch_.data() + ldf_;
  const std::size_t na = active_.size();
  std::vector<double> log_launch(na);
  for (std::size_t a = 0; a < na; ++a) log_launch[a] = std::log(launch[active_[a] - ldf_]);
  const VectorExp e;
  double worst = 0.0;
  for (std::size_t step = 0; step < nz; ++step) {
    const std::size_t j = last - step;
    double* col = P_ + j * ld_ + ldf_;
    const double zrel = in_.z[j] - zL;
    double upper = h[j] * 0.5;
    if (step == 0) {
      std::copy(launch, launch + ldb, col);
      multiply(CB_.data(), ldb, blocks, j, false, y);
    } else {
      const double diag = h[j + 1] * 0.5;
      upper = (h[j + 1] + h[j]) * 0.5;
      const auto powers = [&](const Lanes* yj, double* to) {
        for (std::size_t b = 0; b < blocks; ++b) {
          const Lanes arg = load_lanes(slope + b * kLanes) * zrel - (acc[b] + yj[b] * diag);
          store_lanes(to + b * kLanes, exp_times(e, arg, load_lanes(launch + b * kLanes)));
        }
      };
      for (std::size_t b = 0; b < blocks; ++b) next[b] = predict(step, y1[b], y2[b], y3[b]);
      powers(next, col);
      double bound = 0.0;
      for (std::size_t it = 0; it < kMaxCorrections; ++it) {
        multiply(CB_.data(), ldb, blocks, j, false, y);
        double* to = reinterpret_cast<double*>(out);
        powers(y, to);
        bound = diag * rowsum_b_ * max_abs_difference(to, col, blocks);
        std::copy(to, to + ldb, col);
        if (!(bound > inner_tol_)) break;
      }
      if (!(bound <= worst)) worst = bound;
      // The log-powers of the mixed channels: the same exponent.
      for (std::size_t a = 0; a < na; ++a) {
        const std::size_t r = active_[a] - ldf_, b = r / kLanes, l = r % kLanes;
        gx_[a + j * na] = log_launch[a] + (slope[r] * zrel - (acc[b][l] + y[b][l] * diag));
      }
    }
    if (step == 0)
      for (std::size_t a = 0; a < na; ++a) gx_[a + j * na] = log_launch[a];
    for (std::size_t b = 0; b < blocks; ++b) {
      acc[b] = acc[b] + y[b] * upper;
      y3[b] = y2[b];
      y2[b] = y1[b];
      y1[b] = y[b];
    }
  }
  return worst;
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
    const Pass forward = forward_pass();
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
