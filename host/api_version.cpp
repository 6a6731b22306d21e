// Version export read by the host when it loads a module: built for release
// R2024b (0x2024B) against the 64-bit-dimension array interface (0x07300000).
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void mexfilerequiredapiversion(std::uint32_t* built_by_release,
                                                                                 std::uint32_t* target_api_version) {
  *built_by_release = 0x2024B;
  *target_api_version = 0x07300000;
}
