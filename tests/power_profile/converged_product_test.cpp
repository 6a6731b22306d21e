// The converged solver's product, series step and passes, in every form this
// processor runs (the build's own and, where compiled, the AVX2 and AVX-512
// ones a portable build picks from), must give the same bits: the product
// and the series exactly those of plain loops in their documented order: one fused multiply-add chain per row
// from +0 over the profile's rows ascending or descending (a single lane
// block: four chains over the rows mod 4, ascending, added as
// (s0 + s1) + (s2 + s3)), and before·exp(d) by the Taylor series to d^7 in
// fused steps. The data span many decades with mixed signs, so that any
// other order, or a rounding between multiply and add, shows. The passes
// solve a pumped span to the same profile in every form.
#include "power_profile/converged_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "physics/raman.h"
#include "power_profile/converged_solver.h"
#include "simd/lanes.h"

namespace {

using simd::kLanes;

// Row r of C (ldc rows per column) times the column p (n entries), in the
// documented order.
double chain(const std::vector<double>& C, std::size_t ldc, const std::vector<double>& p, std::size_t r,
             bool descending) {
  double acc = 0.0;
  const std::size_t n = p.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t c = descending ? n - 1 - k : k;
    acc = std::fma(C[r + c * ldc], p[c], acc);
  }
  return acc;
}

double four_chains(const std::vector<double>& C, std::size_t ldc, const std::vector<double>& p, std::size_t r) {
  double s[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t c = 0; c < p.size(); ++c) s[c % 4] = std::fma(C[r + c * ldc], p[c], s[c % 4]);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

TEST(ConvergedProduct, EveryFormGivesTheBitsOfThePlainChains) {
  // (row blocks, forward entries, backward entries): one block (the pumps of
  // a backward pass), the remainders of 12-block groups, and more.
  const std::size_t cases[][3] = {{1, 3, 0},  {1, 96, 4},  {1, 0, 7},    {2, 9, 4},
                                  {5, 40, 1}, {12, 96, 4}, {13, 100, 0}, {25, 190, 10}};
  std::mt19937_64 gen(20261213);
  std::normal_distribution<double> normal;
  const std::vector<power_profile::ConvergedKernels> forms = power_profile::converged_kernels_this_processor_runs();
  ASSERT_FALSE(forms.empty());
  for (const auto& c : cases) {
    const std::size_t blocks = c[0], nf = c[1], nb = c[2], ldc = blocks * kLanes, n = nf + nb;
    std::vector<double> C(ldc * n), p(n);
    for (double& v : C) v = normal(gen) * std::exp(3 * normal(gen));
    for (double& v : p) v = std::exp(3 * normal(gen));
    std::vector<double> pf(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(nf));
    std::vector<double> pb(p.begin() + static_cast<std::ptrdiff_t>(nf), p.end());
    pf.push_back(0.0);  // never empty, so that data() is a valid pointer
    pb.push_back(0.0);
    for (bool descending : {false, true}) {
      for (std::size_t f = 0; f < forms.size(); ++f) {
        std::vector<double> y(ldc);
        std::vector<double> column(n + 1);
        forms[f].product(C.data(), ldc, blocks, pf.data(), nf, pb.data(), nb, descending, column.data(), y.data());
        std::size_t differ = 0;
        for (std::size_t r = 0; r < ldc; ++r) {
          const double expected = blocks == 1 ? four_chains(C, ldc, p, r) : chain(C, ldc, p, r, descending);
          const double got = y[r];
          differ += std::memcmp(&expected, &got, sizeof(double)) != 0;
        }
        EXPECT_EQ(differ, 0u) << blocks << " blocks, " << nf << " + " << nb << " entries, form " << f
                              << (descending ? ", descending" : ", ascending");
      }
    }
  }
}

TEST(ConvergedProduct, EveryFormScalesByTheSameSeries) {
  const std::size_t blocks = 5;
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> move(-1.0 / 64, 1.0 / 64);
  std::normal_distribution<double> normal;
  std::vector<double> before(blocks * kLanes);
  std::vector<double> moves(blocks * kLanes);
  for (double& v : before) v = std::exp(3 * normal(gen));
  for (double& m : moves) m = move(gen);
  for (const auto& form : power_profile::converged_kernels_this_processor_runs()) {
    std::vector<double> out(blocks * kLanes);
    form.scale_by_series(before.data(), moves.data(), blocks, out.data());
    std::size_t differ = 0;
    double worst = 0.0;
    for (std::size_t e = 0; e < out.size(); ++e) {
      const double d = moves[e];
      double t = 1.0 / 5040;
      for (double c : {1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 0.5, 1.0, 1.0}) t = std::fma(t, d, c);
      const double expected = before[e] * t;
      differ += std::memcmp(&expected, &out[e], sizeof(double)) != 0;
      // And the series is exp to rounding there (|d| <= 1/64: remainder < 1e-19).
      worst = std::fmax(worst, std::fabs(out[e] / (before[e] * std::exp(d)) - 1.0));
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_LT(worst, 4e-16);
  }
}

// A span that takes every path of the passes: 43 signals (six lane blocks of
// forward rows, the last one partly padding), a co-pump and three
// counter-pumps strong enough to need exponentials as well as series steps,
// corrections and several mixed passes, 60 km in 300 m steps.
TEST(ConvergedProduct, EveryFormOfThePassesSolvesASpanToTheSameBits) {
  const std::size_t Ns = 43, N = Ns + 4, nz = 201;
  std::vector<double> f, P0, A2, Dir;
  for (std::size_t i = 0; i < Ns; ++i) f.push_back(186e12 + 230e9 * static_cast<double>(i));
  const double pumps_Hz[] = {211e12, 209e12, 206.5e12, 204e12}, pumps_W[] = {0.15, 0.35, 0.3, 0.25};
  const double pump_dir[] = {1.0, -1.0, -1.0, -1.0};
  for (double p : pumps_Hz) f.push_back(p);
  const double per_db_km = std::log(10.0) / 10 / 1000;
  for (std::size_t i = 0; i < N; ++i) {
    const bool pump = i >= Ns;
    P0.push_back(pump ? pumps_W[i - Ns] : 1e-3 * (1.0 + 0.01 * static_cast<double>(i)));
    A2.push_back((pump ? 0.27 : 0.2) * per_db_km);
    Dir.push_back(pump ? pump_dir[i - Ns] : 1.0);
  }
  const double xs[] = {0.0, 13.2e12, 15e12, 20e12}, ys[] = {0.0, 4e-4, 1.5e-4, 0.0};
  const std::vector<double> C0 =
      physics::raman_coupling_matrix(N, f.data(), 299792458.0, physics::Fibre{4.1e-6, 0.12}, 206e12, {xs, ys, 4});
  std::vector<double> Cd(N * N), h(nz), z(nz);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) Cd[k + i * N] = Dir[k] * C0[k + i * N];
  for (std::size_t j = 0; j < nz; ++j) {
    h[j] = j == 0 ? 0.0 : 300.0;
    z[j] = 300.0 * static_cast<double>(j);
  }
  const power_profile::SpanInputs in{Ns, N, nz, Cd.data(), h.data(), P0.data(), A2.data(), z.data(), Dir.data()};

  const std::vector<power_profile::ConvergedKernels> forms = power_profile::converged_kernels_this_processor_runs();
  std::vector<double> first;
  std::size_t first_iterations = 0;
  for (std::size_t form = 0; form < forms.size(); ++form) {
    power_profile::ConvergedSolver solver(forms[form]);
    const power_profile::ConvergedReport report = solver.solve(in, 1e-6);
    ASSERT_TRUE(report.converged) << "form " << form;
    std::vector<double> P;
    for (std::size_t i = 0; i < N; ++i)
      for (std::size_t j = 0; j < nz; ++j) P.push_back(solver.power(i, j));
    if (form == 0) {
      first = P;
      first_iterations = report.iterations;
      // Depleting pumps: the mixed passes and their corrections run.
      EXPECT_GT(report.iterations, 3u);
      continue;
    }
    EXPECT_EQ(report.iterations, first_iterations) << "form " << form;
    std::size_t differ = 0;
    for (std::size_t e = 0; e < P.size(); ++e) differ += std::memcmp(&P[e], &first[e], sizeof(double)) != 0;
    EXPECT_EQ(differ, 0u) << "form " << form;
  }
}

}  // namespace
