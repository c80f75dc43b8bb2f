#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace pimsel {

// A stable identifier for an inhibitor, made from the fields that tell it apart (64-bit
// FNV-1a, with a separator so that ("ab", "c") and ("a", "bc") differ).
inline std::int64_t inhibitorId(std::initializer_list<std::string_view> fields) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (std::string_view field : fields) {
    for (char c : field)
      mix(static_cast<unsigned char>(c));
    mix(0);
  }
  return static_cast<std::int64_t>(hash);
}

}  // namespace pimsel
