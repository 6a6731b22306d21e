// How the entry guard classifies failures: input errors keep their own
// identifier, running out of memory is the link's size, and anything else is
// a fault of the module with an identifier of its own.
#include "host/entry_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ase/ase_link.h"
#include "nli/sci_power.h"
#include "nli/xci_stages.h"
#include "own_host.h"
#include "parallel/thread_pool.h"

namespace {

const host::ModuleIdentity kModule{"Quellor", "Quellor_mex:InvalidInput", "Quellor:internalError", 1};

TEST(EntryGuard, SortsEveryFailureIntoInputErrorsAndFaultsOfTheModule) {
  struct Case {
    const char* what;
    std::function<void()> body;
    bool has_id;
    std::string id, message_part;
  };
  const std::vector<Case> cases = {
      {"input error",
       [] {
         throw host::ModuleError{"Quellor_mex:InvalidInput", "Field 'c' is missing"};
       },
       true, "Quellor_mex:InvalidInput", "Field 'c' is missing"},
      {"error without identifier",
       [] {
         throw host::ModuleError{"", "SPPs calculator diverges.\n"};
       },
       false, "", "SPPs calculator diverges.\n"},
      {"out of memory", [] { throw std::bad_alloc(); }, true, "Quellor_mex:InvalidInput",
       "Not enough memory for this link."},
      {"standard exception", [] { throw std::logic_error("index out of range"); }, true, "Quellor:internalError",
       "Internal error in Quellor (index out of range). This is a fault of the module"},
      {"anything else", [] { throw 42; }, true, "Quellor:internalError",
       "Internal error in Quellor (unknown exception)"},
      // A contract checked in a core, broken on a worker thread: a nested
      // run() on the pool that runs the task.
      {"broken contract",
       [] {
         parallel::ThreadPool pool(2, 2);
         pool.run(2, [&](std::size_t, std::size_t) { pool.run(2, [](std::size_t, std::size_t) {}); });
       },
       true, "Quellor:internalError", "Internal error in Quellor (ThreadPool::run called from a task of the same pool"},
  };
  for (const Case& c : cases) {
    host::ErrorReport r;
    host::capture_errors(r, kModule, c.body);
    EXPECT_TRUE(r.raised) << c.what;
    EXPECT_EQ(r.has_id, c.has_id) << c.what;
    EXPECT_EQ(std::string(r.id), c.id) << c.what;
    EXPECT_NE(std::string(r.message).find(c.message_part), std::string::npos) << c.what << ": " << r.message;
  }
  host::ErrorReport r;
  host::capture_errors(r, kModule, [] {});
  EXPECT_FALSE(r.raised);
}

// Contracts of the ASE and interference cores, broken as a faulty glue or
// caller would break them: each call ends with its module's internal error,
// naming the contract, before the core reads anything it was not given.
TEST(EntryGuard, BrokenContractsOfTheCoresEndTheCallAsInternalErrors) {
  const host::ModuleIdentity brenvik{"Brenvik", "Brenvik:invalidInput", "Brenvik:internalError", 2};
  const host::ModuleIdentity varnoth{"Varnoth", "Varnoth_mex:invalidInput", "Varnoth:internalError", 2};
  const host::ModuleIdentity varnex{"Varnex", "Varnex:invalidInput", "Varnex:internalError", 2};
  std::vector<double> out(8, 0.0);
  struct Case {
    const host::ModuleIdentity* module;
    std::function<void()> body;
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {&brenvik,
       [] {
         ase::AseFields in;
         in.Nspan = 1;  // a span without its profile
         ase::compute_ase(in);
       },
       "compute_ase: a profile and a gain curve for every span"},
      {&varnoth,
       [&] {
         nli::SciFields in;
         in.Nspan = 2;
         in.Nch = 3;  // counts without their arrays
         nli::compute_sci(in, out.data());
       },
       "interference fields: a per-span array is missing"},
      {&varnex,
       [&] {
         nli::XciFields in;
         in.Nspan = 1;
         in.Nch = 2;
         nli::xci_span_victims(in, nli::XciTables{}, 0, 1, 3, out.data());  // victims past the last channel
       },
       "xci_span_victims: victims out of range"},
  };
  for (const Case& c : cases) {
    host::ErrorReport r;
    host::capture_errors(r, *c.module, c.body);
    EXPECT_TRUE(r.raised && r.has_id) << c.message_part;
    EXPECT_EQ(std::string(r.id), c.module->internal_error_id) << c.message_part;
    EXPECT_NE(std::string(r.message).find(c.message_part), std::string::npos) << r.message;
  }
}

// A call that asks for more results than the module has ends with the
// module's own identifier before the body runs, so no output slot is left
// unset for the host to trip over.
TEST(EntryGuard, RefusesMoreOutputsThanTheModuleHas) {
  const host::ModuleIdentity two{"Varnex", "Varnex:invalidInput", "Varnex:internalError", 2};
  struct Case {
    const host::ModuleIdentity* module;
    int nlhs;
    std::string message;  // empty: the body runs
  };
  const Case cases[] = {
      {&kModule, 0, ""},
      {&kModule, 1, ""},
      {&kModule, 2, "Quellor returns one output; 2 were requested."},
      {&two, 2, ""},
      {&two, 3, "Varnex returns at most 2 outputs; 3 were requested."},
  };
  for (const Case& c : cases) {
    bool ran = false;
    auto body = [&] { ran = true; };
    try {
      host::guarded_entry(*c.module, c.nlhs, body);
      EXPECT_EQ(c.message, "") << c.nlhs;
    } catch (const own_host::HostError& e) {
      EXPECT_EQ(e.id, std::string(c.module->name) + ":tooManyOutputs");
      EXPECT_EQ(e.message, c.message);
    }
    EXPECT_EQ(ran, c.message.empty()) << c.nlhs;
  }
}

}  // namespace
