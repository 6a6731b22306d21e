#include "zip_writer.h"

#include "link_toolkit_version.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

namespace manifest {

namespace {

void put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xff));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

std::vector<unsigned char> raw_deflate(const std::string& data) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::vector<unsigned char> out(deflateBound(&zs, data.size()));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

struct Entry {
  std::string name;
  std::uint16_t method;  // 0 stored, 8 deflated
  std::uint32_t crc, stored_size, size;
  std::vector<unsigned char> payload;
  std::uint32_t external_attributes;
  std::uint32_t offset;
};

const unsigned kVersion = 20;            // 2.0: deflate and directories
const unsigned kDosTime = 0;             // 00:00:00
const unsigned kDosDate = (1 << 5) | 1;  // 1980-01-01

void local_header(std::vector<unsigned char>& out, const Entry& e) {
  put32(out, 0x04034b50);
  put16(out, kVersion);
  put16(out, 0);
  put16(out, e.method);
  put16(out, kDosTime);
  put16(out, kDosDate);
  put32(out, e.crc);
  put32(out, e.stored_size);
  put32(out, e.size);
  put16(out, static_cast<unsigned>(e.name.size()));
  put16(out, 0);
  out.insert(out.end(), e.name.begin(), e.name.end());
  out.insert(out.end(), e.payload.begin(), e.payload.end());
}

void central_header(std::vector<unsigned char>& out, const Entry& e) {
  put32(out, 0x02014b50);
  put16(out, (3u << 8) | kVersion);  // made on Unix
  put16(out, kVersion);
  put16(out, 0);
  put16(out, e.method);
  put16(out, kDosTime);
  put16(out, kDosDate);
  put32(out, e.crc);
  put32(out, e.stored_size);
  put32(out, e.size);
  put16(out, static_cast<unsigned>(e.name.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  put32(out, e.external_attributes);
  put32(out, e.offset);
  out.insert(out.end(), e.name.begin(), e.name.end());
}

}  // namespace

std::string new_uuid() {
  std::random_device rd;
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(rd() & 0xff);
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::string manifest_json(const std::string& uuid) {
  nlohmann::ordered_json j;
  j["bundle.symbolic_name"] = uuid;
  j["bundle.version"] = LINK_TOOLKIT_VERSION;
  j["mw"]["mex"] = {{"apiVersion", 730}, {"release", "R2024b"}, {"threadpoolSafe", 0}};
  return j.dump();
}

std::vector<unsigned char> manifest_zip(const std::string& json) {
  Entry file{"mexVersioning/manifest.json",
             8,
             0,
             0,
             static_cast<std::uint32_t>(json.size()),
             raw_deflate(json),
             0100644u << 16,
             0};
  file.crc = static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(json.data()), json.size()));
  file.stored_size = static_cast<std::uint32_t>(file.payload.size());
  Entry dir{"mexVersioning/", 0, 0, 0, 0, {}, (040755u << 16) | 0x10u, 0};

  std::vector<unsigned char> out;
  for (Entry* e : {&file, &dir}) {
    e->offset = static_cast<std::uint32_t>(out.size());
    local_header(out, *e);
  }
  std::uint32_t directory_offset = static_cast<std::uint32_t>(out.size());
  for (const Entry* e : {&file, &dir}) central_header(out, *e);
  std::uint32_t directory_size = static_cast<std::uint32_t>(out.size()) - directory_offset;

  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, 2);
  put16(out, 2);
  put32(out, directory_size);
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

}  // namespace manifest
