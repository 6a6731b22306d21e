// Work and memory follow from the parameter struct; a request the machine
// cannot meet is refused with a message giving its size, before anything of
// that size is allocated, instead of the process being killed.
#ifndef LINK_TOOLKIT_RESOURCE_LIMITS_H
#define LINK_TOOLKIT_RESOURCE_LIMITS_H

#include <string>

#include "host/field_reader.h"

namespace frame {

// Bytes a single call may use: most of the machine's physical memory.
double memory_budget_bytes();

// Refuses the call when `bytes` exceeds the budget; `what` says what needs it.
void require_memory(const StructView& v, double bytes, const std::string& what);

// Arithmetic operations a single call may take: far more than any real link
// needs (about an hour of work), far less than a request that would never end.
double work_budget_operations();

// Refuses the call when `operations` exceeds the work budget.
void require_work(const StructView& v, double operations, const std::string& what);

}  // namespace frame

#endif
