#include "host/resource_limits.h"

#include <unistd.h>

#include <cstdio>

namespace host {

namespace {
// The words that mark a refusal; is_resource_refusal() looks for them, so the
// messages below are built from them.
const char kMemoryWords[] = " GB of memory; this machine allows at most ";
const char kWorkWords[] = " operations; at most ";
}  // namespace

const char kOutOfMemoryMessage[] = "Not enough memory for this link.";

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
    std::snprintf(text, sizeof text, " would need %.3g%s%.3g GB per call.", bytes / 1e9, kMemoryWords, budget / 1e9);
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
    std::snprintf(text, sizeof text, " would take about %.3g%s%.3g are allowed per call.", operations, kWorkWords,
                  budget);
    fail(v, what + text);
  }
}

bool is_resource_refusal(const std::string& message) {
  return message == kOutOfMemoryMessage || message.find(kMemoryWords) != std::string::npos ||
         message.find(kWorkWords) != std::string::npos;
}

}  // namespace host
