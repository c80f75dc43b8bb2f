#pragma once

#include <cstddef>
#include <optional>

#include "render/Color.h"
#include "render/Image.h"
#include "render/Look.h"

namespace pimsel {

// Colours of the figure's body: orange, its shade, and a few warm prop colours.
bool isBody(const Color& color);
// Colours of things worn on the head: bright yellow or a dark neutral.
bool isHeadwear(const Color& color);

// The head of the figure in `image`, or none when no row holds 8 body cells in a run.
std::optional<Head> findHead(const ImageRef& image);

// A copy of `image` with the body tinted towards red, level 1 to 3.
ImageRef reddened(const ImageRef& image, int level);

// `image` in the outfit `look`. A plain look returns `image` itself; otherwise the result is
// cached per image and look, so showing a frame again returns the same image object.
ImageRef dress(const ImageRef& image, const Look& look);

// The head of a figure lying on its side, which the head finder cannot see.
const Head& lyingHead();

// Makes `dress` use `head` for `image` instead of looking for one. Called while the clips
// are built, before the first frame is dressed.
void registerHeadOverride(const ImageRef& image, const Head& head);

// For tests and benchmarks: source images in the cache, and the bytes of the pictures it made.
std::size_t dressCacheSize();
std::size_t dressCacheBytes();
void clearDressCache();

}  // namespace pimsel
