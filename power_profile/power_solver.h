// Steady-state Raman power evolution of one span: a fixed-point solver of the
// coupled power equations in integral form, with the pumps raised to full
// power along a dB ramp. Arrays are column-major with explicit counts.
//
// A sweep may be split across the threads of a pool. Each thread takes a run
// of samples (columns): it forms its columns of the coupling product, takes
// the running integrals over from the thread before it, carries them over
// its columns, hands them on, and then evaluates its exponentials while the
// next thread carries on. The split never changes what is computed: every
// element of the product is summed in the same order whoever forms it (see
// CouplingKernel), the running integrals run in column order across the
// threads, and every exponential and pump pinning sees the same operations
// whichever thread takes it. Profiles are therefore bit-identical for every
// thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "parallel/relay.h"
#include "power_profile/coupling_kernel.h"
#include "power_profile/exact_exp.h"

namespace parallel {
class ThreadPool;
}

namespace power_profile {

// Fills the n×n matrix W (column-major) so that row k of S·W is the running
// trapezoid integral of row k of S over the steps h (h[0] is the step before
// sample 0; the driver passes 0). With next = min(i+1, n-1):
// W(i,j) = 0 (j < i), h_i/2 (j == i), (h_i + h_next)/2 (j > i).
void cumulative_trapezoid_weights(std::size_t n, const double* h, double* W);

// Pump ramp in dB for a pump-to-signal ratio t >= 1: at least 20 entries
// falling linearly to 0 and summing to 10·log10(t). t = +inf gives 20 NaN
// entries (the solve then comes out NaN and the driver reports divergence).
std::vector<double> pump_ramp(double t);

// How the second product of a sweep, (Cd·S)·W, is evaluated.
enum class WeightProduct {
  structured,  // running prefix sum over the columns: O(N·nz), W never formed
  dense,       // W materialised (nz×nz) and multiplied: the reference
};

// X = (Cd·S)·W with W = cumulative_trapezoid_weights(nz, h), h finite. Cd is N×N, S and
// X are N×nz; Y (N×nz) receives Cd·S. For `dense`, W must hold the nz×nz
// weights and h is not read; for `structured`, W is not read (may be null).
// X may be the same array as S (S is read only while forming Y).
// Non-finite entries of Cd·S poison X exactly as the dense product does
// (0·inf = NaN below the diagonal), so both paths flag the same divergence.
// The solver forms the same running integrals block by block inside its
// sweeps; this whole-matrix form is for checking and measuring them.
void coupled_trapezoid_product(std::size_t N, std::size_t nz, const double* Cd, const double* S, const double* h,
                               const double* W, WeightProduct product, double* Y, double* X);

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

// The working arrays of span solves, reused from one span to the next.
class SpanSolver {
 public:
  // Solves the span: after it, power(i, j) is channel i at sample j in W,
  // signals launched at z[0], pumps pinned to their launch power at z[nz-1].
  void solve(const SpanInputs& in, parallel::ThreadPool& pool, WeightProduct product = WeightProduct::structured);

  // The steps of solve(), for measuring a single sweep: the ramp, the start
  // profile, and one sweep that pins the pumps `level` dB above their reduced
  // launch power.
  std::size_t start(const SpanInputs& in, parallel::ThreadPool& pool, WeightProduct product);  // returns sweeps
  void sweep(double level, parallel::ThreadPool& pool);

  // How start() shared the sweeps among the pool's threads: part p takes the
  // samples [parts()[p], parts()[p+1]).
  const std::vector<std::size_t>& parts() const { return parts_; }

  // The cuts of that share for nz samples and `threads` threads: at most one
  // part per thread, none narrower than a few dozen samples, every cut but
  // the end a multiple of kLanes.
  static std::vector<std::size_t> column_parts(std::size_t nz, std::size_t threads);

  // Channel powers (W): channel i at sample j is profile()[i + j*stride()].
  const double* profile() const { return S_; }
  std::size_t stride() const { return ld_; }
  double power(std::size_t i, std::size_t j) const { return S_[i + j * ld_]; }

  // Doubles solve() allocates for N channels, nz samples and a pump ramp of
  // `ramp` entries (the dense path adds the nz×nz weights and a third
  // profile-sized array).
  static double working_doubles(double N, double nz, double ramp, WeightProduct product);

  // Doubles that one thread's share of the coupling product may pack (Eigen
  // copies its rows of Cd and a column chunk of S into blocks, on the stack
  // when small).
  static double packing_doubles(double N, double nz);

  // The dense path's split of the coupling product among threads: chunk c
  // of `count` covers the columns [begin(c), begin(c+1)); every start but
  // the end is a multiple of kLanes, whatever the thread count.
  struct ColumnChunks {
    std::size_t nz = 0, count = 0;
    std::size_t begin(std::size_t c) const;
  };
  static ColumnChunks column_chunks(std::size_t nz);

 private:
  void resize(std::size_t ld, std::size_t nz, WeightProduct product);
  void coupling_product(parallel::ThreadPool& pool);
  template <class Task>
  void run_groups(parallel::ThreadPool& pool, Task&& task);
  void sweep_part(std::size_t p, double level);
  void carry_columns(std::size_t j0, std::size_t j1, Lanes* acc) const;
  void integrate_columns(std::size_t j0, std::size_t j1, Lanes* acc, std::size_t*& listed);
  void finish_listed(const std::size_t* begin, const std::size_t* end);
  void settle_part(std::size_t p);
  void find_poisoned_rows();
  bool profile_has_nan() const;
  void sweep_dense_blocks(std::size_t b0, std::size_t b1, double level);
  Lanes pump_factor(std::size_t b, double level, const double* S) const;
  void pump_factors(double level, const double* S);
  void finish_exponentials(std::size_t b0, std::size_t b1, double* S);

  SpanInputs in_;
  WeightProduct product_ = WeightProduct::structured;
  std::size_t Ns_ = 0, ld_ = 0, blocks_ = 0;
  double t_ = 1.0;
  // Per block of kLanes channels: running integrals at the end of a sweep,
  // the factor of its exponentials (S(i,0), the start powers at first) and
  // the factor that pins its pumps.
  std::vector<Lanes> acc_, scale_, factor_;
  std::vector<std::uint32_t> flags_;  // blocks_ × nz: lanes left to std::exp
  std::vector<std::size_t> listed_;   // j·blocks_ + b of the blocks with such lanes, part by part
  std::vector<std::size_t> parts_;
  // Running integrals part p takes over from part p-1 (row p of parts ×
  // blocks), handed over through the relay in round `round_`, and those
  // each part runs along its exponentials.
  std::vector<Lanes> carry_, running_;
  parallel::Relay relay_;
  std::uint64_t round_ = 0;
  // Rows whose sweep met a non-finite value, with one past its last column.
  std::vector<std::pair<std::size_t, std::size_t>> poisoned_;
  CouplingKernel kernel_;
  std::vector<double> ramp_, S_store_, next_store_, Y_store_, X_store_, W_, slope_, start_, pinned_dB_;
  double* S_ = nullptr;     // ld_ × nz, rows N .. ld_-1 padding
  double* next_ = nullptr;  // the profile a structured sweep writes, same layout
  double* Y_ = nullptr;     // Cd·S, same layout
  double* X_ = nullptr;     // (Cd·S)·W of the dense path
};

// Power profiles of one span as an nz×N matrix (column-major) in mW, solved
// with `threads` threads.
std::vector<double> solve_power_profiles(std::size_t Ns, std::size_t N, const double* Cd, const double* h,
                                         const double* P0, const double* A2, const double* z, std::size_t nz,
                                         const double* Dir, WeightProduct product = WeightProduct::structured,
                                         std::size_t threads = 1);

}  // namespace power_profile
