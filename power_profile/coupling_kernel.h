// The coupling product Y = Cd·S of a sweep, a run of columns at a time.
//
// The order of the sums is this kernel's own and is part of the results:
// every element is one chain of fused multiply-adds over the channels in
// ascending order, starting from +0,
//   acc = 0;  for i = 0 .. N-1:  acc = fma(Cd(r, i), S(i, j), acc);  Y(r, j) = acc,
// each step rounded once. The AVX-512, AVX2 and scalar paths all sum in this
// order, so they give the same bits (the scalar path's std::fma rounds once
// as the instructions do), and so does any split of the columns among
// threads: a column's sums never depend on the others. The paths differ only
// in how many elements they carry at once (rows of Cd in lanes of 8,
// columns in registers side by side). tests/power_profile/coupling_kernel_test.cpp
// holds every path against a plain loop in this order, bit for bit.
//
// Why a kernel of its own: a span is swept about a hundred times with the
// same Cd. Cd is packed once here, in blocks of 8 rows, and each thread forms
// its own columns chunk by chunk right before it integrates them, while they
// are in cache.
#ifndef LINK_TOOLKIT_COUPLING_KERNEL_H
#define LINK_TOOLKIT_COUPLING_KERNEL_H

#include <cstddef>
#include <vector>

namespace power_profile {

class CouplingKernel {
 public:
  // The instruction sets the kernel can use; all give the same bits.
  enum class Path { scalar, avx2, avx512 };

  // The fastest path this processor runs (AVX2 counts with FMA only).
  static Path best_path();
  static const char* name(Path path);

  // Cd is N×N, column-major; it is copied, so it need not outlive the kernel.
  void prepare(std::size_t N, const double* Cd, Path path = best_path());

  // Y(r, j) = (Cd·S)(r, j) for rows r < N and columns j in [j0, j1); the rows
  // from N up to the next multiple of 8 are left as they are. S and Y are
  // column-major with leading dimension ld, a multiple of 8 and at least N,
  // and start on a 64-byte boundary.
  void product(const double* S, std::size_t ld, std::size_t j0, std::size_t j1, double* Y) const;

  Path path() const { return path_; }

  // Doubles prepare() allocates for N channels.
  static std::size_t packed_doubles(std::size_t N);

 private:
  std::size_t N_ = 0;
  Path path_ = Path::scalar;
  std::vector<double> packed_store_;
  double* packed_ = nullptr;  // block b of 8 rows: packed_[(b·N + i)·8 + r] = Cd(8b + r, i), 0 past row N
};

}  // namespace power_profile

#endif
