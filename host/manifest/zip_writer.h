// The version manifest every module carries: a small ZIP archive with a
// deflated "mexVersioning/manifest.json" and the "mexVersioning/" directory.
#ifndef LINK_TOOLKIT_ZIP_WRITER_H
#define LINK_TOOLKIT_ZIP_WRITER_H

#include <string>
#include <vector>

namespace manifest {

// A random (version 4) UUID in its usual 8-4-4-4-12 text form.
std::string new_uuid();

// The manifest JSON for one build of one module, with the toolkit version.
std::string manifest_json(const std::string& uuid);

// The archive bytes holding that JSON.
std::vector<unsigned char> manifest_zip(const std::string& json);

}  // namespace manifest

#endif
