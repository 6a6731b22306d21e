// The coupling product Y = Cd·S of a sweep, a run of columns at a time, with
// the same bits as Eigen's whole-matrix product.
//
// Why not Eigen alone: a span is swept about a hundred times with the same
// Cd, and Eigen packs S afresh for every product (and Cd too). Forming the
// rows here needs no packing, and lets each thread form its own columns,
// chunk by chunk, right before it integrates them while they are in cache.
//
// The bits must not change, so every element is summed as Eigen's
// general product sums it (AVX-512 builds; elsewhere Eigen forms every row):
// - rows in its 24- and 16-row register tiles: one chain of fused
//   multiply-adds over the channels in ascending order, from zero;
// - rows in its 8-, 4- and 2-row tiles, in columns that belong to a group of
//   four: even channels in one chain, odd ones in another, over the largest
//   multiple of 8 channels; the two chains added; the remaining channels on
//   the first chain. Columns past the last group of four: one chain;
// - each chain then added to the zeroed result (which turns -0 into +0).
// A last odd row Eigen sums in a transposed kernel; it is left to Eigen, with
// the tile above it, in a product whose shape makes Eigen take the same path
// as in the whole product. So is everything when Eigen would take another
// path for the whole product (fewer than 24 channels, one column, or more
// channels than its blocking sums in one chain).
// tests/power_profile/coupling_kernel_test.cpp holds this against Eigen's
// product bit for bit, for every row remainder and several column splits.
#ifndef LINK_TOOLKIT_COUPLING_KERNEL_H
#define LINK_TOOLKIT_COUPLING_KERNEL_H

#include <cstddef>
#include <vector>

namespace power_profile {

class CouplingKernel {
 public:
  // Cd is N×N, column-major; the products to come have nz columns.
  void prepare(std::size_t N, const double* Cd, std::size_t nz);

  // Rows [0, own_rows()) are formed here, the rest by Eigen.
  std::size_t own_rows() const { return own_rows_; }

  // Y(:, j) = Cd·S(:, j) for j in [j0, j1). S and Y are column-major with
  // leading dimension ld (a multiple of 8, columns 64-byte aligned). j0 must
  // be a multiple of 8 and the range at least 64 columns wide unless it ends
  // at nz; chunk_end() cuts ranges that qualify.
  void product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const;

  // The end of the chunk that starts at j0 in a run of columns ending at c1:
  // about `width` columns, the run's short tail merged into its last chunk.
  static std::size_t chunk_end(std::size_t j0, std::size_t c1, std::size_t width);

  // Doubles prepare() allocates for N channels.
  static double working_doubles(double N);

 private:
  void own_product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const;
  void eigen_product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const;

  std::size_t N_ = 0, own_rows_ = 0;
  std::size_t chain_rows_ = 0;       // rows [0, chain_rows_) summed in one chain; the rest of own_rows_ in two
  std::size_t grouped_columns_ = 0;  // columns [0, grouped_columns_) are in Eigen's groups of four
  const double* Cd_ = nullptr;
  std::vector<double> packed_store_;
  double* packed_ = nullptr;  // block b of 8 rows: packed_[b·N·8 + i·8 + r] = Cd(8b + r, i), 0 past own_rows_
};

}  // namespace power_profile

#endif
