#include "host/resource_limits.h"

#include <unistd.h>

#include <cstdio>

namespace frame {

double memory_budget_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  double physical = (pages > 0 && page > 0) ? static_cast<double>(pages) * static_cast<double>(page) : 8e9;
  return 0.75 * physical;
}

void require_memory(const StructView& v, double bytes, const std::string& what) {
  double budget = memory_budget_bytes();
  if (!(bytes <= budget)) {
    char text[160];
    std::snprintf(text, sizeof text, " would need %.3g GB of memory; this machine allows at most %.3g GB per call.",
                  bytes / 1e9, budget / 1e9);
    fail(v, what + text);
  }
}

}  // namespace frame
