#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pimsel {

// Which pixels of a frame belong to the pet: every pixel the picture covers, plus the
// transparent pixels that cannot be reached from the frame's border without crossing the
// picture (the eye holes, a mouth). The window is shaped to it, so the desktop shows around the
// pet but not through its face.
class WindowShape {
 public:
  // Pixels at least this opaque are the picture's own.
  static constexpr std::uint8_t opaqueAlpha = 128;

  // `alpha` holds `width` × `height` opacities, row by row.
  static WindowShape of(std::span<const std::uint8_t> alpha, int width, int height);
  // The same for a picture of premultiplied 32-bit ARGB pixels in this machine's byte order
  // (cairo's and Wayland's), rows `stride` bytes apart.
  static WindowShape ofArgb(const unsigned char* pixels, int width, int height, int stride);

  int width() const { return m_width; }
  int height() const { return m_height; }
  bool contains(int x, int y) const;
  // The X bitmap layout: rows padded to whole bytes, the leftmost pixel in the lowest bit.
  const std::vector<std::uint8_t>& bits() const { return m_bits; }

  bool operator==(const WindowShape&) const = default;

 private:
  int m_width = 0;
  int m_height = 0;
  int m_bytesPerRow = 0;
  std::vector<std::uint8_t> m_bits;
};

}  // namespace pimsel
