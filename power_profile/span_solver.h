// Steady-state Raman power evolution of one span: a fixed-point solver of the
// coupled power equations in integral form, with the pumps raised to full
// power along a dB ramp (pump_ramp.h). Arrays are column-major with explicit
// counts.
//
// Each sweep forms Y = Cd·S (coupling_kernel.h), integrates every row along
// the span (running_integral.h) and sets the new profile to
// S(i,j) = exp(-Dir_i·A2_i·z_j + X(i,j))·S(i,0), then scales the pumps so
// that each meets its pinned level at the last sample. A sweep may be split
// across the threads of a pool by samples (sweep_schedule.h). The split
// never changes what is computed: every element of the product is summed in
// the kernel's one order, the running integrals run in column order across
// the threads, and every exponential and pump pinning sees the same
// operations whichever thread takes it. Profiles are therefore bit-identical
// for every thread count.
#ifndef LINK_TOOLKIT_SPAN_SOLVER_H
#define LINK_TOOLKIT_SPAN_SOLVER_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "power_profile/coupling_kernel.h"
#include "power_profile/exact_exp.h"
#include "power_profile/sweep_schedule.h"

namespace parallel {
class ThreadPool;
}

namespace power_profile {

// One span. Ns signals first, then N - Ns pumps. Cd is the N×N coupling
// matrix with the direction signs applied (Cd(k,i) = Dir_k·C0(k,i)); h holds
// the nz steps of the z grid (0, Δz, …, Δz) that define the trapezoid
// weights; P0 launch powers (W), A2 = 2·alpha (1/m), z the nz samples (m),
// Dir the N directions (±1).
struct SpanInputs {
  std::size_t Ns = 0, N = 0, nz = 0;
  const double* Cd = nullptr;
  const double* h = nullptr;
  const double* P0 = nullptr;
  const double* A2 = nullptr;
  const double* z = nullptr;
  const double* Dir = nullptr;
};

// What a solve of N channels, nz samples and `threads` threads allocates,
// element by element. The solver sizes its arrays from it and the memory
// estimate adds it up, so the two cannot drift apart.
struct SpanSizes {
  std::size_t ld = 0;          // rows of the profile arrays: N padded to a multiple of kLanes
  std::size_t blocks = 0;      // ld / kLanes
  std::size_t parts = 0;       // runs of samples of a sweep
  std::size_t profile = 0;     // doubles of each of S, the next S and Y (aligned, with slack)
  std::size_t block_samples = 0;  // blocks·nz: the exponential flags and the list of flagged blocks
  std::size_t packed = 0;      // doubles of the kernel's packed Cd
  std::size_t carried = 0;     // lanes the sweep schedule keeps

  static SpanSizes of(std::size_t N, std::size_t nz, std::size_t threads);

  // Bytes of all of it, with a pump ramp of `ramp` entries.
  double bytes(std::size_t ramp) const;
};

// The working arrays of span solves, reused from one span to the next.
class SpanSolver {
 public:
  // Solves the span: after it, power(i, j) is channel i at sample j in W,
  // signals launched at z[0], pumps pinned to their launch power at z[nz-1].
  void solve(const SpanInputs& in, parallel::ThreadPool& pool);

  // The steps of solve(), for measuring a single sweep: the ramp and the
  // start profile (returns the number of sweeps the ramp asks for), and one
  // sweep that pins the pumps `level` dB above their reduced launch power.
  std::size_t start(const SpanInputs& in, parallel::ThreadPool& pool);
  void sweep(double level, parallel::ThreadPool& pool);

  // Channel powers (W): channel i at sample j is profile()[i + j*stride()].
  const double* profile() const { return S_; }
  std::size_t stride() const { return sizes_.ld; }
  double power(std::size_t i, std::size_t j) const { return S_[i + j * sizes_.ld]; }

 private:
  void resize(const SpanSizes& sizes);
  template <class Task>
  void run_groups(parallel::ThreadPool& pool, Task&& task);
  void sweep_part(std::size_t p, double level);
  void carry_columns(std::size_t j0, std::size_t j1, Lanes* acc) const;
  void integrate_columns(std::size_t j0, std::size_t j1, Lanes* acc, std::size_t*& listed);
  void finish_listed(const std::size_t* begin, const std::size_t* end);
  void settle_part(std::size_t p);
  void find_poisoned_rows();
  bool profile_has_nan() const;
  Lanes pump_factor(std::size_t b, double level, const double* S) const;
  void finish_exponentials(std::size_t b0, std::size_t b1, double* S);

  SpanInputs in_;
  SpanSizes sizes_;
  std::size_t Ns_ = 0;
  // Per block of kLanes channels: running integrals at the end of a sweep,
  // the factor of its exponentials (S(i,0), the start powers at first) and
  // the factor that pins its pumps.
  std::vector<Lanes> acc_, scale_, factor_;
  std::vector<std::uint32_t> flags_;  // blocks × nz: lanes left to std::exp
  std::vector<std::size_t> listed_;   // j·blocks + b of the blocks with such lanes, part by part
  SweepSchedule schedule_;
  // Rows whose sweep met a non-finite value, with one past its last column.
  std::vector<std::pair<std::size_t, std::size_t>> poisoned_;
  CouplingKernel kernel_;
  std::vector<double> ramp_, S_store_, next_store_, Y_store_, slope_, start_, pinned_dB_;
  double* S_ = nullptr;     // ld × nz, rows N .. ld-1 padding
  double* next_ = nullptr;  // the profile a sweep writes, same layout
  double* Y_ = nullptr;     // Cd·S, same layout
};

}  // namespace power_profile

#endif
