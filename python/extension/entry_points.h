// The modules' entry points as the extension sees them: each glue is
// compiled with its mexFunction renamed to link_entry_<Name>, and
// python/CMakeLists.txt writes the table of every registered module.
#ifndef RAMANLINK_ENTRY_POINTS_H
#define RAMANLINK_ENTRY_POINTS_H

#include <vector>

#include "mex.h"

namespace ramanlink {

using EntryFunction = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

struct EntryPoint {
  const char* name;
  EntryFunction call;
};

const std::vector<EntryPoint>& entry_points();

}  // namespace ramanlink

#endif
