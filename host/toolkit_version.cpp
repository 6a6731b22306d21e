// The toolkit version every module file carries as an exported symbol, beside
// the host's own version export (api_version.cpp, which holds the release and
// array interface the host needs and has no room for ours).  A bug report can
// quote it without loading the module: `strings Quellor.mex | grep ramanlink`.
#include "link_toolkit_version.h"

extern "C" __attribute__((used, visibility("default"))) const char ramanlink_version[] =
    "ramanlink " LINK_TOOLKIT_VERSION;
