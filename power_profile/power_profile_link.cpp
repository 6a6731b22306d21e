#include "power_profile/power_profile_link.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "contract/contract.h"
#include "parallel/thread_pool.h"
#include "physics/channels.h"
#include "power_profile/converged_solver.h"
#include "power_profile/polynomial_fit.h"
#include "power_profile/pump_ramp.h"
#include "power_profile/span_solver.h"
#include "simd/lanes.h"

namespace power_profile {

using simd::Lanes;
using simd::kLanes;
using simd::load_lanes;

namespace {

// One thread's buffers for the fits of kLanes signals at once.
struct FitLanes {
  std::vector<Lanes> y, p;  // normalised profiles, one entry per sample; coefficients
};

// What solving a span allocates, kept for the next span the same thread (or
// the whole pool) solves.
struct SpanWork {
  SpanSolver solver;
  ConvergedSolver converged;
  std::vector<double> Cd, z, h, P0, A2;
  std::vector<unsigned char> nan_in_block;
  std::vector<FitLanes> fits;  // one per worker of the pool in use
};

std::size_t lane_blocks(std::size_t n) { return (n + kLanes - 1) / kLanes; }

// How a span's solve ended.
enum class SpanEnd { solved, diverged, not_converged };

// Solves span s into `profile` and its signals' fits into `fitting_coeffi`
// (the converged solver's report into `report`); the fits are skipped unless
// the span is solved.
SpanEnd solve_span(const ProfileFields& in, const LinkArrays& a, std::size_t s, std::size_t nz,
                   const PolynomialBasis* basis, parallel::ThreadPool& pool, SpanWork& work, double* profile,
                   double* fitting_coeffi, ConvergedReport& report) {
  const std::size_t N = a.N, Ns = in.Ns, S = in.Nspan, rows = S + 1;
  work.Cd = physics::raman_coupling_matrix(N, a.f.data(), a.freq, in.c, physics::Fibre{in.a_fiber[s], in.NA[s]},
                                           in.freq_Raman[s], a.curves[s].curve(), pool);
  double* Cd = work.Cd.data();
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) Cd[k + i * N] = a.Dir[k] * Cd[k + i * N];

  work.z.resize(nz);
  work.h.assign(nz, in.deltaz);
  work.h[0] = 0.0;
  for (std::size_t j = 0; j < nz; ++j) work.z[j] = static_cast<double>(j) * in.deltaz;
  work.P0.resize(N);
  work.A2.resize(N);
  for (std::size_t k = 0; k < N; ++k) {
    work.P0[k] = a.Pmat[s + k * rows];
    work.A2[k] = a.A2[s + k * S];
  }
  const SpanInputs inputs{Ns, N, nz, Cd, work.h.data(), work.P0.data(), work.A2.data(), work.z.data(), a.Dir.data()};
  const bool converged = in.solver == SolverKind::converged;
  if (converged)
    report = work.converged.solve(inputs, in.solver_tol_dB);  // on this thread: the same bits for any pool
  else
    work.solver.solve(inputs, pool);
  const auto power = [&](std::size_t i, std::size_t j) {
    return converged ? work.converged.power(i, j) : work.solver.power(i, j);
  };

  // Powers in W as the driver always returned them: the solver's mW value
  // (power·1000) divided by 1000, which is not always the power itself.
  const std::size_t blocks = lane_blocks(N);
  work.nan_in_block.assign(blocks, 0);
  pool.run(blocks, [&](std::size_t b, std::size_t) {
    bool nan = false;
    for (std::size_t i = b * kLanes; i < std::min(N, (b + 1) * kLanes); ++i) {
      double* out = profile + i * nz;
      for (std::size_t j = 0; j < nz; ++j) {
        out[j] = (power(i, j) * 1000) / 1000.0;
        nan |= std::isnan(out[j]);
      }
    }
    work.nan_in_block[b] = nan;
  });
  for (std::size_t j = 0; j < nz; ++j) profile[j + N * nz] = work.z[j];
  if (std::any_of(work.nan_in_block.begin(), work.nan_in_block.end(), [](unsigned char v) { return v != 0; }))
    return SpanEnd::diverged;
  if (converged && !report.converged) return SpanEnd::not_converged;

  // kLanes signals per task, all fitted on the same basis.
  if (basis == nullptr) return SpanEnd::solved;
  const std::size_t deg = static_cast<std::size_t>(in.deg);
  work.fits.resize(pool.size());
  for (FitLanes& f : work.fits) {
    f.y.resize(nz);
    f.p.resize(deg + 1);
  }
  const double* P = converged ? work.converged.profile() : work.solver.profile();
  const std::size_t ld = converged ? work.converged.stride() : work.solver.stride();
  pool.run(lane_blocks(Ns), [&](std::size_t b, std::size_t worker) {
    FitLanes& f = work.fits[worker];
    const std::size_t c0 = b * kLanes;
    // y_j = R(j,c)/R(0,c) with R the profile in mW.
    const Lanes first = load_lanes(P + c0) * 1000.0;
    for (std::size_t j = 0; j < nz; ++j) f.y[j] = (load_lanes(P + j * ld + c0) * 1000.0) / first;
    basis->fit_lanes(f.y.data(), f.p.data());
    for (std::size_t k = 0; k < kLanes && c0 + k < Ns; ++k)
      for (std::size_t power = 0; power <= deg; ++power)
        fitting_coeffi[s + (c0 + k) * S + power * S * Ns] = f.p[deg - power][k];
  });
  return SpanEnd::solved;
}

// No more threads than there is work to share: spans, or in a span the
// channel blocks (fits) and the runs of samples of a sweep.  The request is
// first capped as the pool caps it, to the CPUs this process may use.  The
// converged solver marches each span on one thread: threads beyond the spans
// would share only the set-up and the fits, a small part of its work, and
// their hand-offs cost more than that on a loaded machine.
std::size_t threads_used(const ProfileFields& in, const std::size_t* nz, std::size_t threads) {
  threads = parallel::pool_size(threads);
  if (in.solver == SolverKind::converged) return std::max<std::size_t>(std::min(threads, in.Nspan), 1);
  std::size_t useful = std::max(in.Nspan, lane_blocks(in.Ns + in.Np));
  for (std::size_t s = 0; s < in.Nspan; ++s) useful = std::max(useful, SweepSchedule::part_count(nz[s], threads));
  return std::max<std::size_t>(std::min(threads, useful), 1);
}

void lower_to(std::atomic<std::size_t>& first, std::size_t s) {
  std::size_t seen = first.load();
  while (s < seen && !first.compare_exchange_weak(seen, s)) {
  }
}

}  // namespace

double span_samples(double Ls_km, double deltaz) { return std::trunc((Ls_km * 1000.0) / deltaz) + 1.0; }

LinkArrays prepare_link(const ProfileFields& in) {
  LinkArrays a;
  const std::size_t Ns = in.Ns, Np = in.Np, N = Ns + Np, S = in.Nspan, rows = S + 1;
  a.N = N;
  a.f = physics::signals_then_pumps(in.center_signal, Ns, in.freq_pump_Hz, Np);
  a.Dir = physics::signals_then_pumps(in.direction_signal, Ns, in.direction_pump, Np);
  a.Pmat = physics::signals_then_pumps(in.P_signal_W, Ns, in.P_pump_W, Np, rows, 1.0);
  a.A2 = physics::signals_then_pumps(in.alpha_signal, Ns, in.alpha_pump, Np, S, 2.0);
  for (std::size_t s = 0; s < S; ++s) a.curves.push_back(physics::gain_curve_row(in.gain_curves, s));
  a.freq = physics::frequency_matrices(N, a.f.data());
  return a;
}

std::optional<std::size_t> compute_power_profiles(const ProfileFields& in, const std::size_t* nz, std::size_t threads,
                                                  double* const* profiles, double* fitting_coeffi,
                                                  ConvergenceOutputs* convergence) {
  const std::size_t S = in.Nspan;
  if (S == 0) return std::nullopt;
  // The glue allocated the outputs from these counts.
  LINK_EXPECT(profiles != nullptr && (fitting_coeffi != nullptr || in.Ns == 0), "compute_power_profiles: no outputs");
  for (std::size_t s = 0; s < S; ++s)
    LINK_EXPECT(static_cast<double>(nz[s]) == span_samples(in.Ls_km[s], in.deltaz) && profiles[s] != nullptr,
                "compute_power_profiles: a span's sample count differs from its length and step");
  const LinkArrays arrays = prepare_link(in);
  parallel::ThreadPool pool(threads_used(in, nz, threads));
  const std::size_t T = pool.size();

  // The fits depend on the z samples alone, z_j = j·deltaz: spans with the
  // same sample count share one basis, built here with all threads.
  std::vector<std::pair<std::size_t, std::unique_ptr<PolynomialBasis>>> bases;
  std::vector<const PolynomialBasis*> basis_of(S, nullptr);
  if (in.Ns > 0 && in.deg >= 0) {
    std::vector<double> z;
    for (std::size_t s = 0; s < S; ++s) {
      auto same = std::find_if(bases.begin(), bases.end(), [&](const auto& b) { return b.first == nz[s]; });
      if (same == bases.end()) {
        z.resize(nz[s]);
        for (std::size_t j = 0; j < nz[s]; ++j) z[j] = static_cast<double>(j) * in.deltaz;
        bases.emplace_back(nz[s], std::make_unique<PolynomialBasis>(z.data(), nz[s], in.deg, pool));
        same = bases.end() - 1;
      }
      basis_of[s] = same->second.get();
    }
  }

  // The first T·floor(S/T) spans side by side, one per thread; a span after
  // one known to fail is not needed.
  std::vector<ConvergedReport> reports(S);
  std::vector<SpanEnd> ends(S, SpanEnd::solved);
  std::atomic<std::size_t> first_failed{S};
  const std::size_t together = T > 1 ? S / T * T : 0;
  if (together > 0) {
    std::vector<SpanWork> work(T);
    pool.run(together, [&](std::size_t s, std::size_t worker) {
      if (s > first_failed.load()) return;
      parallel::ThreadPool inline_pool(1);
      ends[s] = solve_span(in, arrays, s, nz[s], basis_of[s], inline_pool, work[worker], profiles[s], fitting_coeffi,
                           reports[s]);
      if (ends[s] != SpanEnd::solved) lower_to(first_failed, s);
    });
  }
  // The rest one after the other, each with all threads.
  if (first_failed.load() == S) {
    SpanWork work;
    for (std::size_t s = together; s < S; ++s) {
      ends[s] = solve_span(in, arrays, s, nz[s], basis_of[s], pool, work, profiles[s], fitting_coeffi, reports[s]);
      if (ends[s] != SpanEnd::solved) {
        first_failed.store(s);
        break;
      }
    }
  }
  if (convergence != nullptr && in.solver == SolverKind::converged) {
    for (std::size_t s = 0; s < S; ++s) {
      if (convergence->iterations != nullptr) convergence->iterations[s] = static_cast<double>(reports[s].iterations);
      if (convergence->residual_dB != nullptr) convergence->residual_dB[s] = reports[s].residual_dB;
    }
  }
  const std::size_t first = first_failed.load();
  if (first < S && ends[first] == SpanEnd::diverged) return first;
  if (first < S && convergence != nullptr) convergence->not_converged = first;
  return std::nullopt;
}

CallEstimate estimate_call(const ProfileFields& in, const std::size_t* nz, std::size_t threads) {
  const std::size_t S = in.Nspan;
  const double n = static_cast<double>(in.Ns + in.Np), ns = static_cast<double>(in.Ns), spans = static_cast<double>(S),
               terms = static_cast<double>(in.deg) + 1.0;
  const double T = static_cast<double>(threads_used(in, nz, threads));
  CallEstimate e;

  // Every sweep costs about 2·N²·nz for the coupling product plus the
  // integrals, exponentials and pinning; the number of sweeps is the pump
  // ramp's length less one, as the solver takes it. The fit basis costs
  // nz·(deg+1)² (once per sample count; counted per span here) and each
  // signal nz·(deg+1) more.
  const std::size_t rows = S + 1;
  double profiles = 0.0, bases = 0.0;
  std::size_t largest = 0, longest_ramp = 0;
  std::vector<std::size_t> distinct;
  for (std::size_t s = 0; s < S; ++s) {
    double signal = 0.0, pump = 0.0;
    for (std::size_t k = 0; k < in.Ns; ++k) signal = signal + in.P_signal_W[s + k * rows];
    for (std::size_t k = 0; k < in.Np; ++k) pump = pump + in.P_pump_W[s + k * rows];
    const std::size_t ramp = pump_ramp_length(pump_ratio(signal, pump));
    const double sweeps = static_cast<double>(ramp - 1);
    const double samples = static_cast<double>(nz[s]);
    const double solve = in.solver == SolverKind::converged ? ConvergedSolver::operations(n, samples)
                                                            : sweeps * (2.0 * n * n * samples + 40.0 * n * samples);
    e.operations += solve + samples * terms * terms + ns * (samples * terms + terms * terms);
    profiles += samples * (n + 1.0);
    largest = std::max(largest, nz[s]);
    longest_ramp = std::max(longest_ramp, ramp);
    if (std::find(distinct.begin(), distinct.end(), nz[s]) == distinct.end()) {
      distinct.push_back(nz[s]);
      bases += PolynomialBasis::stored_doubles(samples, terms - 1.0);
    }
  }
  e.output_bytes = 8.0 * (profiles + spans * ns * terms);

  // Per call: frequencies, launch powers, attenuation, directions, gain
  // curves, the four N×N frequency matrices, the fit bases (one per
  // distinct sample count) and the samples they are built on.
  const double samples = static_cast<double>(largest);
  const double per_call = (spans + 4.0) * n + spans * n + 2.0 * spans * static_cast<double>(in.gain_curves.cols) +
                          4.0 * n * n + bases + samples + 4.0 * spans;
  // The solvers' arrays. The ramp solver's are sized as it allocates them:
  // T solvers of one thread each while spans are solved side by side, then
  // (once those are released) one solver with all T threads for the spans
  // left over. The converged solver runs each span on one thread.
  const double together = T > 1.0 && spans >= T ? T : 1.0;
  const std::size_t N = in.Ns + in.Np, threads_all = static_cast<std::size_t>(T);
  const double solver_bytes =
      in.solver == SolverKind::converged
          ? 8.0 * together * ConvergedSolver::working_doubles(n, static_cast<double>(in.Np), samples)
          : std::fmax(together * SpanSizes::of(N, largest, 1).bytes(longest_ramp),
                      SpanSizes::of(N, largest, threads_all).bytes(longest_ramp));
  // Per span solved at once: the coupling matrix (three N×N while it is
  // built), z, steps, launch powers, attenuation and NaN flags.
  const double per_span = 3.0 * n * n + 2.0 * samples + 3.0 * n;
  // Per thread: the normalised profiles and coefficients of kLanes signals.
  const double lanes = static_cast<double>(kLanes);
  const double per_thread = lanes * (samples + 2.0 * terms);
  e.working_bytes = 8.0 * (per_call + together * per_span + T * per_thread) + solver_bytes +
                    parallel::kBytesPerThread * T;
  return e;
}

}  // namespace power_profile
