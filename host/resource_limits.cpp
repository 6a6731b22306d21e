#include "host/resource_limits.h"

#include <unistd.h>

#include <cstdio>

namespace frame {

double memory_budget_bytes() {
#ifdef LINK_TOOLKIT_MEMORY_BUDGET_BYTES
  return LINK_TOOLKIT_MEMORY_BUDGET_BYTES;
#else
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  double physical = (pages > 0 && page > 0) ? static_cast<double>(pages) * static_cast<double>(page) : 8e9;
  return 0.75 * physical;
#endif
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

double work_budget_operations() {
#ifdef LINK_TOOLKIT_WORK_BUDGET
  return LINK_TOOLKIT_WORK_BUDGET;
#else
  return 2e13;
#endif
}

void require_work(const StructView& v, double operations, const std::string& what) {
  double budget = work_budget_operations();
  if (!(operations <= budget)) {
    char text[160];
    std::snprintf(text, sizeof text, " would take about %.3g operations; at most %.3g are allowed per call.",
                  operations, budget);
    fail(v, what + text);
  }
}

}  // namespace frame
