// The coupling kernel sums every element of Cd·S in its documented order: one
// fused multiply-add chain over the channels in ascending order, from +0.
// Every path this processor runs must give exactly the bits of a plain loop
// in that order, whatever the row count (full and partial blocks of 8, one
// to three blocks per tile) and however the columns are split into runs.
// The data span many decades with mixed signs, so that any other order of
// summation, or a rounding between multiply and add, shows in many elements.
#include "power_profile/coupling_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "simd/lanes.h"
#include "power_profile/sweep_schedule.h"

namespace {

using power_profile::CouplingKernel;
using simd::kLanes;
using power_profile::SweepSchedule;

// A zeroed buffer whose data start on a 64-byte boundary, as the solver's.
struct Padded {
  std::vector<double> store;
  double* data;
  explicit Padded(std::size_t n) : data(simd::aligned_zeros(store, n)) {}
};

// The documented order, written out.
double chain(const std::vector<double>& Cd, std::size_t N, const double* s, std::size_t r) {
  double acc = 0.0;
  for (std::size_t i = 0; i < N; ++i) acc = std::fma(Cd[r + i * N], s[i], acc);
  return acc;
}

std::vector<CouplingKernel::Path> paths_here() {
  std::vector<CouplingKernel::Path> paths{CouplingKernel::Path::scalar};
  if (CouplingKernel::best_path() >= CouplingKernel::Path::avx2) paths.push_back(CouplingKernel::Path::avx2);
  if (CouplingKernel::best_path() >= CouplingKernel::Path::avx512) paths.push_back(CouplingKernel::Path::avx512);
  return paths;
}

TEST(CouplingKernel, EveryPathGivesTheBitsOfThePlainChain) {
  const std::size_t rows[] = {1, 3, 8, 13, 16, 23, 24, 25, 39, 41, 100};
  const std::size_t cols[] = {1, 3, 9, 131, 801};
  std::mt19937_64 gen(20261213);
  std::normal_distribution<double> normal;
  for (std::size_t N : rows) {
    for (std::size_t nz : cols) {
      std::vector<double> Cd(N * N);
      for (double& v : Cd) v = normal(gen) * std::exp(3 * normal(gen));
      const std::size_t ld = (N + kLanes - 1) / kLanes * kLanes;
      Padded s(ld * nz);
      for (std::size_t j = 0; j < nz; ++j)
        for (std::size_t i = 0; i < N; ++i) s.data[i + j * ld] = std::exp(3 * normal(gen));
      for (CouplingKernel::Path path : paths_here()) {
        CouplingKernel kernel;
        kernel.prepare(N, Cd.data(), path);
        // The runs and chunks that 1, 2, 3 and 7 threads' sweeps form.
        for (std::size_t threads : {1, 2, 3, 7}) {
          Padded y(ld * nz);
          const std::vector<std::size_t> cuts = SweepSchedule::cuts(nz, threads);
          for (std::size_t p = 0; p + 1 < cuts.size(); ++p)
            for (std::size_t j0 = cuts[p], j1 = 0; j0 < cuts[p + 1]; j0 = j1) {
              j1 = SweepSchedule::chunk_end(j0, cuts[p + 1]);
              kernel.product(s.data, ld, j0, j1, y.data);
            }
          std::size_t differ = 0, padding_written = 0;
          for (std::size_t j = 0; j < nz; ++j) {
            for (std::size_t r = 0; r < N; ++r) {
              const double expected = chain(Cd, N, s.data + j * ld, r);
              differ += std::memcmp(&expected, y.data + r + j * ld, sizeof(double)) != 0;
            }
            for (std::size_t r = N; r < ld; ++r) padding_written += y.data[r + j * ld] != 0.0;
          }
          EXPECT_EQ(differ, 0u) << N << " x " << nz << ", " << CouplingKernel::name(path) << ", " << threads
                                << " threads";
          EXPECT_EQ(padding_written, 0u) << N << " x " << nz << ", " << CouplingKernel::name(path);
        }
      }
    }
  }
}

TEST(CouplingKernel, ZeroProductsSumToPlusZero) {
  // Every product -0 (negative Cd times +0, or +0 times -0): the chain from +0
  // stays +0, as fma(a, b, +0) = -0 + +0 = +0.
  const std::size_t N = 9, ld = 16;
  const std::vector<double> Cd(N * N, -2.0);
  Padded s(ld * 2);
  for (std::size_t i = 0; i < N; ++i) s.data[i + ld] = -0.0;
  for (CouplingKernel::Path path : paths_here()) {
    CouplingKernel kernel;
    kernel.prepare(N, Cd.data(), path);
    Padded y(ld * 2);
    for (std::size_t e = 0; e < ld * 2; ++e) y.data[e] = 1.0;
    kernel.product(s.data, ld, 0, 2, y.data);
    for (std::size_t j = 0; j < 2; ++j)
      for (std::size_t r = 0; r < N; ++r)
        EXPECT_TRUE(y.data[r + j * ld] == 0.0 && !std::signbit(y.data[r + j * ld])) << CouplingKernel::name(path);
  }
}

}  // namespace
