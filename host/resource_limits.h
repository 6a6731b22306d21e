// Work and memory follow from the parameter struct; a request the machine
// cannot meet is refused with a message giving its size, before anything of
// that size is allocated, instead of the process being killed.
#ifndef LINK_TOOLKIT_RESOURCE_LIMITS_H
#define LINK_TOOLKIT_RESOURCE_LIMITS_H

#include <string>

#include "host/field_reader.h"

namespace host {

// Bytes a single call may use: most of the machine's physical memory.
double memory_budget_bytes();

// Refuses the call when `bytes` exceeds the budget; `what` says what needs it.
void require_memory(const StructView& v, double bytes, const std::string& what);

// Arithmetic operations a single call may take: far more than any real link
// needs (about an hour of work), far less than a request that would never end.
double work_budget_operations();

// Refuses the call when `operations` exceeds the work budget.
void require_work(const StructView& v, double operations, const std::string& what);

// What the entry point reports when an allocation fails during a call.
extern const char kOutOfMemoryMessage[];

// True when `message` is one of the refusals above or kOutOfMemoryMessage: a
// front end that tells a refused request from a faulty link asks this
// instead of matching the texts itself.
bool is_resource_refusal(const std::string& message);

}  // namespace host

#endif
