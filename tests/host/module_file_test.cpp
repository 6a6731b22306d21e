// Reads each built module file as a user's host would: finds the version
// manifest archive in it, inflates the manifest and checks its fields, and
// loads the library to call its version export.  The toolkit version expected
// is the one CMake's project() sets (PROJECT_VERSION).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> module_names() {
  std::vector<std::string> names;
  std::stringstream list(MODULE_NAMES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

std::string module_path(const std::string& name) { return std::string(MODULE_DIR) + "/" + name + ".mex"; }

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned u16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
  return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

struct LocalEntry {
  std::string name;
  unsigned method;
  std::uint32_t crc, stored_size, size;
  std::size_t data_at;
};

// Every ZIP local entry in the file whose name starts with "mexVersioning/".
std::vector<LocalEntry> manifest_entries(const std::vector<unsigned char>& file) {
  std::vector<LocalEntry> found;
  const std::string prefix = "mexVersioning/";
  for (std::size_t i = 0; i + 30 < file.size(); ++i) {
    if (u32(file, i) != 0x04034b50) continue;
    unsigned name_len = u16(file, i + 26), extra_len = u16(file, i + 28);
    if (i + 30 + name_len > file.size()) continue;
    std::string name(file.begin() + static_cast<long>(i) + 30, file.begin() + static_cast<long>(i + 30 + name_len));
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    found.push_back({name, u16(file, i + 8), u32(file, i + 14), u32(file, i + 18), u32(file, i + 22),
                     i + 30 + name_len + extra_len});
  }
  return found;
}

std::string inflate_raw(const unsigned char* data, std::size_t n, std::size_t size) {
  std::string out(size, '\0');
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(size);
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(zs.total_out, size);
  inflateEnd(&zs);
  return out;
}

TEST(ModuleFile, CarriesTheVersionManifest) {
  std::set<std::string> uuids;
  for (const std::string& name : module_names()) {
    SCOPED_TRACE(name);
    std::vector<unsigned char> file = read_file(module_path(name));
    ASSERT_FALSE(file.empty());
    std::vector<LocalEntry> entries = manifest_entries(file);
    ASSERT_EQ(entries.size(), 2u);
    const LocalEntry* json_entry = nullptr;
    bool directory = false;
    for (const LocalEntry& e : entries) {
      if (e.name == "mexVersioning/manifest.json") json_entry = &e;
      if (e.name == "mexVersioning/") directory = e.size == 0;
    }
    EXPECT_TRUE(directory);
    ASSERT_NE(json_entry, nullptr);
    EXPECT_EQ(json_entry->method, 8u);  // deflated
    std::string text = inflate_raw(file.data() + json_entry->data_at, json_entry->stored_size, json_entry->size);
    EXPECT_EQ(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())), json_entry->crc);

    nlohmann::json j = nlohmann::json::parse(text);
    const std::string uuid = j.at("bundle.symbolic_name");
    EXPECT_TRUE(
        std::regex_match(uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << uuid;
    uuids.insert(uuid);
    EXPECT_EQ(j.at("bundle.version"), PROJECT_VERSION);
    const nlohmann::json& mex = j.at("mw").at("mex");
    EXPECT_EQ(mex.at("apiVersion"), 730);
    EXPECT_EQ(mex.at("release"), "R2024b");
    EXPECT_EQ(mex.at("threadpoolSafe"), 0);
    EXPECT_EQ(j.at("mw").size(), 1u);
  }
  EXPECT_EQ(uuids.size(), module_names().size());  // a fresh UUID per module
}

TEST(ModuleFile, ExportsTheRequiredApiVersion) {
  for (const std::string& name : module_names()) {
    SCOPED_TRACE(name);
    // Lazy binding: the host's own functions are resolved only when called.
    void* lib = dlopen(module_path(name).c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using VersionFn = void (*)(std::uint32_t*, std::uint32_t*);
    auto fn = reinterpret_cast<VersionFn>(dlsym(lib, "mexfilerequiredapiversion"));
    ASSERT_NE(fn, nullptr);
    std::uint32_t release = 0, api = 0;
    fn(&release, &api);
    EXPECT_EQ(release, 131659u);
    EXPECT_EQ(api, 120586240u);
    EXPECT_NE(dlsym(lib, "mexFunction"), nullptr);
    dlclose(lib);
  }
}

TEST(ModuleFile, ExportsTheToolkitVersion) {
  for (const std::string& name : module_names()) {
    SCOPED_TRACE(name);
    void* lib = dlopen(module_path(name).c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto version = static_cast<const char*>(dlsym(lib, "ramanlink_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version), std::string("ramanlink ") + PROJECT_VERSION);
    dlclose(lib);
  }
}

}  // namespace
