// Contracts between parts of the toolkit that no input can break: sizes handed
// from the glue to a core, alignment of the solver's tiles, the rules of the
// thread pool and the relay. A broken one is a fault of the module. It ends
// the call with a ContractViolation, which the entry guard reports as the
// module's internal error, instead of running on into undefined behaviour.
#ifndef LINK_TOOLKIT_CONTRACT_H
#define LINK_TOOLKIT_CONTRACT_H

#include <stdexcept>
#include <string>

namespace contract {

class ContractViolation : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] inline void fail(const char* file, int line, const char* what) {
  throw ContractViolation(std::string(what) + " (" + file + ":" + std::to_string(line) + ")");
}

}  // namespace contract

// Checked in every build, release builds included: each check guards a whole
// loop or call, never an element.
#define LINK_EXPECT(condition, what)                               \
  do {                                                             \
    if (!(condition)) ::contract::fail(__FILE__, __LINE__, what); \
  } while (false)

#endif
