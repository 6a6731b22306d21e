// The entry point's safety net.  A host error may unwind by longjmp on some
// hosts, so it must never be raised while C++ objects are alive: the module's
// work runs inside capture_errors(), which turns every failure into a plain
// ErrorReport after all objects of the call are destroyed, and the entry point
// raises the report as its very last act.
#ifndef LINK_TOOLKIT_ENTRY_GUARD_H
#define LINK_TOOLKIT_ENTRY_GUARD_H

#include <memory>
#include <new>

#include "host/field_reader.h"
#include "host/resource_limits.h"
#include "mex.h"

namespace host {

// Plain data only: it outlives the C++ objects of the call.
struct ErrorReport {
  bool raised;
  bool has_id;
  char id[128];
  char message[2048];
};

void record(ErrorReport& r, const char* id, const char* message);

// Who raises: the module's name, the identifier of its input errors and the
// identifier of its own faults (an exception no input check raised).
// `outputs` is the most results a call can ask for.
struct ModuleIdentity {
  const char* name;
  const char* input_error_id;
  const char* internal_error_id;
  int outputs;
};

// Records "<Name>:tooManyOutputs" when a call asks for more results than the
// module has, so that the host never sees an output slot left unset.
void record_outputs_error(ErrorReport& r, const ModuleIdentity& m, int nlhs);

// Records a fault of the module itself, naming the exception's text.
// Allocates nothing, so it is safe inside a catch handler.
void record_internal(ErrorReport& r, const ModuleIdentity& m, const char* what);

// Runs `body`; a ModuleError, an allocation failure or any other exception is
// recorded in `r`.  Running out of memory is the link's size, so it is an
// input error; anything else unexpected is the module's own fault.
template <class Body>
void capture_errors(ErrorReport& r, const ModuleIdentity& m, Body&& body) noexcept {
  r.raised = false;
  try {
    body();
  } catch (const ModuleError& e) {
    record(r, e.id.empty() ? nullptr : e.id.c_str(), e.message.c_str());
  } catch (const std::bad_alloc&) {
    record(r, m.input_error_id, kOutOfMemoryMessage);
  } catch (const std::exception& e) {
    record_internal(r, m, e.what());
  } catch (...) {
    record_internal(r, m, "unknown exception");
  }
}

// Raises the recorded error through the host; returns only if none was recorded.
void raise_if_recorded(const ErrorReport& r);

// The whole entry point: refuses more outputs than the module has, runs
// `body` under capture_errors and then raises what it recorded.  `body` is
// taken by reference, so nothing with a destructor lives in this frame when
// the host error is raised.
template <class Body>
void guarded_entry(const ModuleIdentity& m, int nlhs, Body& body) {
  ErrorReport report;
  if (nlhs > m.outputs)
    record_outputs_error(report, m, nlhs);
  else
    capture_errors(report, m, body);
  raise_if_recorded(report);
}

// Host arrays owned by the call until they are handed to the caller.
struct ArrayDestroyer {
  void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using OwnedArray = std::unique_ptr<mxArray, ArrayDestroyer>;

// Hands a module's two results to the caller: slot 0 always exists (a call
// with no output still fills `ans`), slot 1 only when asked for; a result not
// handed back is released with its OwnedArray.
inline void hand_back(int nlhs, mxArray* plhs[], OwnedArray& first, OwnedArray& second) {
  plhs[0] = first.release();
  if (nlhs >= 2) plhs[1] = second.release();
}

}  // namespace host

#endif
