// Steady-state Raman power evolution of one span as a two-point boundary-value
// problem, solved to a stated tolerance: signals and co-propagating pumps are
// launched at z[0] with their launch power, counter-propagating pumps at
// z[nz-1].
//
// The equations and their discretisation are the ramp solver's (SpanInputs:
// the same coupling matrix, attenuation, z grid and trapezoid integrals):
//   P_k(z_j) = P_k(z_b)·exp(slope_k·(z_j - z_b) + X_k(z_j) - X_k(z_b)),
//   X_k = running trapezoid integral of Y_k = Σ_i Cd(k,i)·P_i,
// with z_b the sample where channel k is launched. Only the boundary
// conditions differ from the ramp's, which pins every pump at z[nz-1].
//
// Method: forward–backward passes. A forward pass marches the channels
// launched at z[0] from sample to sample with the counter-propagating ones
// held; a backward pass marches the counter-propagating ones from z[nz-1]
// with the others held. Each step of a march solves its implicit trapezoid
// equation (the integral's end point depends on the powers being found) by
// a predictor and fixed-point corrections, to far below the tolerance.
// Anderson mixing on the log-powers of the counter-propagating channels
// accelerates the passes (the first estimate of them: a backward pass
// against the other channels attenuated only). Pumps strong enough to make
// the passes swing between undepleted and exhausted are raised to their
// launch power over a few levels instead (continuation). A span without
// counter-propagating channels is an initial-value problem: one forward pass
// solves it.
//
// The passes run on one thread, in a fixed order: the profiles are the same
// bits whatever the thread count of the call.
#ifndef LINK_TOOLKIT_CONVERGED_SOLVER_H
#define LINK_TOOLKIT_CONVERGED_SOLVER_H

#include <cstddef>
#include <vector>

#include "power_profile/anderson_mixing.h"
#include "power_profile/converged_product.h"
#include "power_profile/span_solver.h"
#include "simd/lanes.h"

namespace power_profile {

using simd::Lanes;
using simd::kLanes;

// How a converged solve ended.
struct ConvergedReport {
  std::size_t iterations = 0;  // forward–backward passes
  double residual_dB = 0.0;    // largest change of any channel at any sample in the last pass
  bool converged = false;      // residual_dB <= the tolerance
  bool diverged = false;       // a power came out non-finite (the profile is then NaN)
};

class ConvergedSolver {
 public:
  // At most this many passes (over all continuation levels) before giving up.
  static constexpr std::size_t kMaxIterations = 150;

  ConvergedSolver() = default;
  // With one given form of the loops and passes (tests hold every form the
  // processor runs against the others); `kernels` must outlive the solver.
  explicit ConvergedSolver(const ConvergedKernels& kernels) : kernels_(&kernels) {}

  // Solves the span to `tol_dB`: iterates until no channel's power at any
  // sample changes by more than tol_dB between two passes.
  ConvergedReport solve(const SpanInputs& in, double tol_dB, std::size_t max_iterations = kMaxIterations);

  // Channel powers (W), channels in the caller's order.
  double power(std::size_t i, std::size_t j) const { return P_[row_[i] + j * ld_]; }
  // The signals (channels 0 .. Ns-1) keep their rows: signal i at sample j is
  // profile()[i + j*stride()].
  const double* profile() const { return P_; }
  std::size_t stride() const { return ld_; }

  // Doubles solve() allocates for N channels (Nb of them counter-propagating)
  // and nz samples.
  static double working_doubles(double N, double Nb, double nz);
  // Upper estimate of the arithmetic operations of one solve.
  static double operations(double N, double nz);

 private:
  // How a run of passes ended.
  enum class Outcome { converged, exhausted, swinging, overflow };
  void arrange(const SpanInputs& in);
  void start_at(double level);
  void set_level(double level);
  Outcome iterate(double tol_dB, std::size_t max_iterations, ConvergedReport& report);
  // The passes (converged_pass_kernel.h) over the solver's state.
  PassViews views();
  ForwardPass forward_pass();
  double backward_pass();
  // The product, the series step and the passes for this processor (the
  // same bits on every one).
  const ConvergedKernels* kernels_ = &converged_kernels();

  SpanInputs in_;
  std::size_t N_ = 0, nz_ = 0, nf_ = 0, nb_ = 0, ldf_ = 0, ld_ = 0;
  std::vector<std::size_t> row_, channel_;  // caller's channel -> row, row -> caller's channel
  // Coupling rows of the forward and the backward channels, padded to whole
  // lane blocks, one column per row of the profile: CF_[i·ldf + r] =
  // Cd(channel_[r], channel_[i]).
  std::vector<double> CF_store_, CB_store_;
  double* CF_ = nullptr;
  double* CB_ = nullptr;
  // Per row (padding zero): slope -Dir·A2, launch power, and the largest
  // |row sums| of the coupling among forward and among backward rows.
  std::vector<double> slope_, launch_, counted_;  // counted_: 1 for a forward row with power, else 0
  double rowsum_f_ = 0.0, rowsum_b_ = 0.0, inner_tol_ = 0.0;
  std::vector<double> P_store_;
  double* P_ = nullptr;    // ld_ × nz profile: forward rows, then backward rows
  std::vector<double> E_;  // ldf_ × nz: the forward rows' exponents, P = launch·exp(E)
  // Log-powers of the counter-propagating channels with a positive launch
  // power, sample by sample (the Anderson iterate), and what a backward pass
  // makes of them.
  std::vector<double> x_, gx_;
  std::vector<std::size_t> active_;  // rows in x_, in order
  std::vector<double> given_;        // their launch powers
  double level_ = 0.0;               // nepers their launch powers are shifted by (continuation)
  AndersonMixing mixing_;
  std::vector<double> column_;  // a profile column's N entries side by side (the product)
  std::vector<double> work_store_;  // the passes' lanes (work_: 64-byte aligned, 7 per row of the larger set)
  double* work_ = nullptr;
  std::vector<double> log_launch_;  // the mixed rows' log launch powers, for a backward pass
};

}  // namespace power_profile

#endif
