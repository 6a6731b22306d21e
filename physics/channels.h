// The channel order every module uses: the Ns signals, then the Np pumps.
#ifndef LINK_TOOLKIT_CHANNELS_H
#define LINK_TOOLKIT_CHANNELS_H

#include <cstddef>
#include <vector>

namespace physics {

// Per-channel values: signal[0 .. Ns-1], then pump[0 .. Np-1].
std::vector<double> signals_then_pumps(const double* signal, std::size_t Ns, const double* pump, std::size_t Np);

// Column-major rows x Ns and rows x Np matrices side by side as one
// rows x (Ns+Np) matrix, every element multiplied by `scale`.
std::vector<double> signals_then_pumps(const double* signal, std::size_t Ns, const double* pump, std::size_t Np,
                                       std::size_t rows, double scale);

}  // namespace physics

#endif
