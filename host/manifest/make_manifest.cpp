// Build step: writes a C source that embeds a freshly generated version
// manifest archive (new UUID on every run) in the module's initialised data.
#include <cstdio>

#include "zip_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_manifest <output.c>\n");
    return 2;
  }
  std::vector<unsigned char> zip = manifest::manifest_zip(manifest::manifest_json(manifest::new_uuid()));
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "/* Generated at build time: the module's version manifest archive. */\n"
               "__attribute__((used, visibility(\"default\"), aligned(16)))\n"
               "unsigned char mex_version_manifest[%zu] = {",
               zip.size());
  for (size_t i = 0; i < zip.size(); ++i) {
    const char* separator = i == 0 ? "\n  " : (i % 20 == 0 ? ",\n  " : ",");
    std::fprintf(out, "%s%u", separator, zip[i]);
  }
  std::fprintf(out, "\n};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
