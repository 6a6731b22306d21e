#include "host/entry_guard.h"

#include <cstdio>

namespace frame {

void record(ErrorReport& r, const char* id, const char* message) {
  r.raised = true;
  r.has_id = id != nullptr;
  std::snprintf(r.id, sizeof r.id, "%s", id ? id : "");
  std::snprintf(r.message, sizeof r.message, "%s", message ? message : "");
}

void raise_if_recorded(const ErrorReport& r) {
  if (!r.raised) return;
  if (r.has_id) mexErrMsgIdAndTxt(r.id, "%s", r.message);
  mexErrMsgTxt(r.message);
}

}  // namespace frame
