#include "host/entry_guard.h"

#include <cstdio>

namespace host {

void record(ErrorReport& r, const char* id, const char* message) {
  r.raised = true;
  r.has_id = id != nullptr;
  std::snprintf(r.id, sizeof r.id, "%s", id ? id : "");
  std::snprintf(r.message, sizeof r.message, "%s", message ? message : "");
}

void record_internal(ErrorReport& r, const ModuleIdentity& m, const char* what) {
  r.raised = true;
  r.has_id = true;
  std::snprintf(r.id, sizeof r.id, "%s", m.internal_error_id);
  std::snprintf(r.message, sizeof r.message,
                "Internal error in %s (%s). This is a fault of the module, not of the parameter struct; "
                "please report it with the struct that caused it.",
                m.name, what ? what : "");
}

void record_outputs_error(ErrorReport& r, const ModuleIdentity& m, int nlhs) {
  r.raised = true;
  r.has_id = true;
  std::snprintf(r.id, sizeof r.id, "%s:tooManyOutputs", m.name);
  if (m.outputs == 1)
    std::snprintf(r.message, sizeof r.message, "%s returns one output; %d were requested.", m.name, nlhs);
  else
    std::snprintf(r.message, sizeof r.message, "%s returns at most %d outputs; %d were requested.", m.name,
                  m.outputs, nlhs);
}

void raise_if_recorded(const ErrorReport& r) {
  if (!r.raised) return;
  if (r.has_id) mexErrMsgIdAndTxt(r.id, "%s", r.message);
  mexErrMsgTxt(r.message);
}

}  // namespace host
