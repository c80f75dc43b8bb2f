#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace pimsel {

enum class Hat { party, nightcap };

// The outfit laid over a finished frame.
struct Look {
  std::optional<Hat> hat;
  bool headphones = false;
  int redness = 0;  // low-battery tint, 0 (none) to 3

  bool isPlain() const { return !hat && !headphones && redness == 0; }
  bool operator==(const Look&) const = default;
};

// Where the figure's head was found in one frame, in cells.
struct Head {
  int row = 0;     // top row of the head
  int start = 0;   // first column of the head's widest body run
  int length = 0;  // cells in that run
  bool sideOn = false;
  int hatBase = 0;  // a new hat's lowest row is hatBase - 1
  bool wearingSomething = false;

  bool operator==(const Head&) const = default;
};

}  // namespace pimsel

template <>
struct std::hash<pimsel::Look> {
  std::size_t operator()(const pimsel::Look& look) const noexcept {
    const std::size_t hat = look.hat ? std::size_t(*look.hat) + 1 : 0;
    return (hat << 8) ^ (std::size_t(look.headphones) << 4) ^ std::size_t(look.redness);
  }
};
