#pragma once

#include <cstddef>
#include <vector>

#include "render/Image.h"

namespace pimsel {

// One picture of a clip and the seconds it stays shown.
struct Frame {
  ImageRef image;
  double secs = 0;
};

// An ordered list of frames; clips are values, joined by concatenation.
using Clip = std::vector<Frame>;

inline Clip operator+(Clip a, const Clip& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The clip repeated `times` times; the repeats share the same images.
inline Clip operator*(const Clip& clip, std::size_t times) {
  Clip result;
  result.reserve(clip.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    result.insert(result.end(), clip.begin(), clip.end());
  return result;
}

inline double totalSeconds(const Clip& clip) {
  double total = 0;
  for (const Frame& frame : clip)
    total += frame.secs;
  return total;
}

}  // namespace pimsel
