#pragma once

#include <gtest/gtest.h>

#include "render/Image.h"

namespace pimsel::testing {

// Two images look alike when they rasterise to the same pixels. Scale 2 resolves the
// half-cell details of the figure (eye shapes, the spinner's phases).
inline ::testing::AssertionResult samePicture(const ImageRef& a, const ImageRef& b) {
  const Bitmap left = bitmap(a, 2);
  const Bitmap right = bitmap(b, 2);
  for (int y = 0; y < left.height; ++y)
    for (int x = 0; x < left.width; ++x)
      for (int channel = 0; channel < 4; ++channel)
        if (left.pixel(x, y)[channel] != right.pixel(x, y)[channel])
          return ::testing::AssertionFailure()
                 << "pixels differ first at (" << x << ", " << y << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace pimsel::testing
