// The coupling product Y = Cd·S of a sweep, row range by row range, with the
// same bits as Eigen's whole-matrix product.
//
// Why not Eigen alone: a span is swept about a hundred times with the same
// Cd, and Eigen packs S afresh for every product (and Cd too). Forming rows
// here needs no packing of S, and lets each thread form just its own rows,
// a column chunk at a time, right before it integrates them while they are
// still in cache.
//
// The bits must not change. Eigen sums every element of its full-height row
// tiles (mr rows: 24 with AVX-512) in one chain over the channels in
// ascending order, one fused multiply-add per term where it fuses (separate
// multiply and add where it does not), starting from zero and adding the
// chain to a zeroed result; this kernel does the same. The rows below the
// last whole tile Eigen sums differently (split accumulators, transposed
// kernels); those "remaining rows" are left to Eigen, in products whose shape
// makes Eigen take the same path as in the whole product. Where Eigen would
// split the channel sum into blocks (more channels than its blocking allows),
// every row is left to Eigen. tests/power_profile/coupling_kernel_test.cpp
// holds both against Eigen's whole product, bit for bit.
#ifndef LINK_TOOLKIT_COUPLING_KERNEL_H
#define LINK_TOOLKIT_COUPLING_KERNEL_H

#include <cstddef>
#include <vector>

namespace power_profile {

class CouplingKernel {
 public:
  // Cd is N×N, column-major; the products to come have nz columns.
  void prepare(std::size_t N, const double* Cd, std::size_t nz);

  // Rows [0, own_rows()) are formed by rows(); a multiple of 8 (kLanes).
  std::size_t own_rows() const { return own_rows_; }

  // Y(r, j) = (Cd·S)(r, j) for r in [r0, r1) and j in [j0, j1); r0 and r1
  // are multiples of 8 within own_rows(). S and Y are column-major with
  // leading dimension ld, Y's columns 64-byte aligned.
  void rows(std::size_t r0, std::size_t r1, const double* S, std::size_t ld, std::size_t j0, std::size_t j1,
            double* Y) const;

  // The remaining rows [own_rows(), N) over columns [j0, j1), by Eigen. The
  // range must be a chunk of SpanSolver::column_chunks(nz) (whole groups of
  // four columns except at the end, as in the whole product).
  void remaining_rows(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const;

  // Doubles prepare() allocates for N channels.
  static double working_doubles(double N);

 private:
  std::size_t N_ = 0, own_rows_ = 0;
  const double* Cd_ = nullptr;
  std::vector<double> packed_store_;
  double* packed_ = nullptr;  // block b of 8 rows: packed_[b·N·8 + i·8 + r] = Cd(8b + r, i)
};

}  // namespace power_profile

#endif
