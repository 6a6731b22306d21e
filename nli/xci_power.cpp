#include "nli/xci_power.h"

namespace nli {

void compute_xci(const XciFields& in, double* accumulated, double* per_span) {
  const std::size_t n = in.Nspan * in.Nch;
  for (std::size_t k = 0; k < n; ++k) {
    accumulated[k] = 0.0;
    if (per_span) per_span[k] = 0.0;
  }
}

XciCost xci_cost(std::size_t, std::size_t) { return {}; }

}  // namespace nli
