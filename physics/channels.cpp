#include "physics/channels.h"

namespace physics {

std::vector<double> signals_then_pumps(const double* signal, std::size_t Ns, const double* pump, std::size_t Np) {
  return signals_then_pumps(signal, Ns, pump, Np, 1, 1.0);
}

std::vector<double> signals_then_pumps(const double* signal, std::size_t Ns, const double* pump, std::size_t Np,
                                       std::size_t rows, double scale) {
  std::vector<double> out(rows * (Ns + Np));
  for (std::size_t k = 0; k < Ns + Np; ++k) {
    const double* column = k < Ns ? signal + k * rows : pump + (k - Ns) * rows;
    for (std::size_t r = 0; r < rows; ++r) out[r + k * rows] = column[r] * scale;
  }
  return out;
}

}  // namespace physics
