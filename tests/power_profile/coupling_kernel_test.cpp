// The coupling kernel must reproduce Eigen's whole-matrix product bit for bit
// (the sweeps used that product before, and their results must not move by
// an ulp). The data spans many decades with mixed signs, so that any other
// order of summation shows in a few percent of the elements.
#include "power_profile/coupling_kernel.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "power_profile/lanes.h"
#include "power_profile/power_solver.h"

namespace {

using power_profile::CouplingKernel;
using power_profile::kLanes;

struct Padded {
  std::vector<double> store;
  double* data = nullptr;
  Padded(std::size_t n) : store(n + kLanes, 0.0) {
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(store.data());
    data = store.data() + (((p + 63) & ~static_cast<std::uintptr_t>(63)) - p) / sizeof(double);
  }
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CouplingKernel, GivesTheBitsOfEigensWholeProduct) {
  // Row counts around Eigen's 24-row tiles: no whole tile, whole tiles only,
  // a single row left over (which Eigen treats apart), and every kind of
  // remainder the tiles leave. Column counts: a matrix-vector product (1),
  // fewer than one group of four, and several chunks with a ragged end.
  const std::size_t rows[] = {1, 2, 5, 23, 24, 25, 26, 40, 47, 48, 49, 73, 96, 97, 100, 121};
  const std::size_t cols[] = {1, 3, 9, 301};
  std::mt19937_64 gen(20261212);
  std::normal_distribution<double> normal;
  for (std::size_t N : rows) {
    for (std::size_t nz : cols) {
      std::vector<double> Cd(N * N);
      for (double& v : Cd) v = normal(gen) * std::exp(3 * normal(gen));
      const std::size_t ld = (N + kLanes - 1) / kLanes * kLanes;
      Padded s(ld * nz), y(ld * nz), expected(ld * nz);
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
      const auto chunks = power_profile::SpanSolver::column_chunks(nz);
      for (std::size_t c = 0; c < chunks.count; ++c) {
        kernel.rows(0, kernel.own_rows(), s.data, ld, chunks.begin(c), chunks.begin(c + 1), y.data);
        kernel.remaining_rows(s.data, ld, chunks.begin(c), chunks.begin(c + 1), y.data);
      }
      std::size_t differ = 0;
      for (std::size_t j = 0; j < nz; ++j)
        for (std::size_t i = 0; i < N; ++i) differ += !same_bits(y.data[i + j * ld], expected.data[i + j * ld]);
      EXPECT_EQ(differ, 0u) << N << " x " << nz << ", kernel rows " << kernel.own_rows();
    }
  }
}

#if defined(__AVX512F__)
TEST(CouplingKernel, FormsTheWholeTilesItself) {
  // The test above proves little if Eigen forms every row: here the kernel
  // must take the whole 24-row tiles, except the one above a lone last row.
  const struct {
    std::size_t N, own;
  } cases[] = {{23, 0}, {24, 24}, {25, 0}, {26, 24}, {49, 24}, {100, 96}, {121, 96}};
  for (const auto& c : cases) {
    std::vector<double> Cd(c.N * c.N, 1.0);
    CouplingKernel kernel;
    kernel.prepare(c.N, Cd.data(), 801);
    EXPECT_EQ(kernel.own_rows(), c.own) << c.N;
  }
}
#endif

}  // namespace
