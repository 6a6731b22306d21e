// The coupling kernel must reproduce Eigen's whole-matrix product bit for bit
// (the sweeps used that product before, and their results must not move by
// an ulp). The data spans many decades with mixed signs, so that any other
// order of summation shows in a few percent of the elements.
#include "power_profile/coupling_kernel.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "power_profile/lanes.h"
#include "power_profile/power_solver.h"

namespace {

using power_profile::CouplingKernel;
using power_profile::kLanes;

// A zeroed buffer whose data start on a 64-byte boundary, as the solver's.
struct Padded {
  std::vector<double> store;
  double* data;
  explicit Padded(std::size_t n) : data(power_profile::aligned_zeros(store, n)) {}
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CouplingKernel, GivesTheBitsOfEigensWholeProduct) {
  // Row counts: every remainder of Eigen's 24-row tiles (each takes its own
  // mix of 16-, 8-, 4-, 2- and 1-row tiles), a few below one tile, and one
  // with 13 tiles. Column counts: one (a matrix-vector product), fewer than
  // a group of four, a ragged end, and enough for several chunks; each split
  // into the runs that 1, 2, 3 and 7 threads take.
  std::vector<std::size_t> rows = {1, 2, 5, 13, 23, 320};
  for (std::size_t N = 24; N < 48; ++N) rows.push_back(N);
  const std::size_t cols[] = {1, 3, 131, 801};
  std::mt19937_64 gen(20261212);
  std::normal_distribution<double> normal;
  for (std::size_t N : rows) {
    for (std::size_t nz : cols) {
      std::vector<double> Cd(N * N);
      for (double& v : Cd) v = normal(gen) * std::exp(3 * normal(gen));
      const std::size_t ld = (N + kLanes - 1) / kLanes * kLanes;
      Padded s(ld * nz), expected(ld * nz);
      for (std::size_t j = 0; j < nz; ++j)
        for (std::size_t i = 0; i < N; ++i) s.data[i + j * ld] = std::exp(3 * normal(gen));

      // The product as the sweeps formed it before the kernel.
      const Eigen::OuterStride<> stride(static_cast<Eigen::Index>(ld));
      const Eigen::Index n = static_cast<Eigen::Index>(N), m = static_cast<Eigen::Index>(nz);
      Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>(expected.data, n, m, stride).noalias() =
          Eigen::Map<const Eigen::MatrixXd>(Cd.data(), n, n) *
          Eigen::Map<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>(s.data, n, m, stride);

      CouplingKernel kernel;
      kernel.prepare(N, Cd.data(), nz);
      for (std::size_t threads : {1, 2, 3, 7}) {
        Padded y(ld * nz);
        const std::vector<std::size_t> parts = power_profile::SpanSolver::column_parts(nz, threads);
        for (std::size_t p = 0; p + 1 < parts.size(); ++p)
          for (std::size_t j0 = parts[p], j1 = 0; j0 < parts[p + 1]; j0 = j1) {
            j1 = CouplingKernel::chunk_end(j0, parts[p + 1], 128);
            kernel.product(s.data, ld, j0, j1, y.data);
          }
        std::size_t differ = 0;
        for (std::size_t j = 0; j < nz; ++j)
          for (std::size_t i = 0; i < N; ++i) differ += !same_bits(y.data[i + j * ld], expected.data[i + j * ld]);
        EXPECT_EQ(differ, 0u) << N << " x " << nz << ", " << threads << " threads, kernel rows " << kernel.own_rows();
      }
    }
  }
}

#if defined(__AVX512F__)
TEST(CouplingKernel, FormsTheWholeTilesItself) {
  // The test above proves little if Eigen forms every row: here the kernel
  // must take all rows but a last odd one and the tile above it.
  const struct {
    std::size_t N, own;
  } cases[] = {{23, 0}, {24, 24}, {25, 0}, {26, 26}, {31, 28}, {41, 24}, {47, 44}, {49, 24}, {100, 100}, {121, 96}};
  for (const auto& c : cases) {
    std::vector<double> Cd(c.N * c.N, 1.0);
    CouplingKernel kernel;
    kernel.prepare(c.N, Cd.data(), 801);
    EXPECT_EQ(kernel.own_rows(), c.own) << c.N;
  }
}
#endif

}  // namespace
