#pragma once

// The picture both surface drivers show, as tests/integration/surface_golden.txt draws it.

#include "render/Canvas.h"
#include "render/Image.h"

namespace pimsel::testing {

inline Color rgb(int red, int green, int blue) {
  return Color{red / 255.0, green / 255.0, blue / 255.0, 1};
}

// A rectangle in whole cells.
inline Rect cells(int col, int row, int width, int height) {
  return Rect{col * cellPt, row * cellPt, width * cellPt, height * cellPt};
}

// Nests one image in another, as dressed frames do, and clears inside both.
inline ImageRef knownImage() {
  const ImageRef inner = Image::make({
      Image::Fill{cells(12, 3, 9, 8), rgb(0, 255, 0)},
      Image::Clear{cells(12, 3, 2, 2)},
      Image::Fill{cells(18, 9, 6, 4), rgb(255, 255, 255)},
  });
  return Image::make({
      Image::Fill{cells(2, 1, 8, 6), rgb(255, 0, 0)},
      Image::Clear{cells(4, 3, 2, 2)},
      Image::DrawImage{inner},
      Image::Fill{cells(24, 14, 8, 8), rgb(0, 0, 255)},
      Image::Fill{cells(0, 11, 34, 1), rgb(217, 119, 87)},
      Image::Fill{cells(2, 16, 9, 1), rgb(255, 0, 255)},
      Image::Fill{cells(0, 0, 1, 1), rgb(255, 255, 0)},
      Image::Fill{cells(33, 0, 1, 1), rgb(255, 255, 0)},
      Image::Fill{cells(0, 22, 1, 1), rgb(255, 255, 0)},
      Image::Fill{cells(33, 22, 1, 1), rgb(255, 255, 0)},
  });
}

}  // namespace pimsel::testing
