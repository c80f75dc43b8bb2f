#include "render/Outfit.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <variant>

#include "render/Glyphs.h"
#include "render/Grid.h"
#include "render/GridImage.h"

namespace pimsel {
namespace {

// Past this many source images, or this many bytes of dressed pictures, the cache is emptied,
// which bounds its memory. A tinted frame holds a bitmap of about 19 KB, so tinting every
// frame the clips can show would otherwise keep tens of megabytes.
constexpr std::size_t maxCachedImages = 3000;
constexpr std::size_t maxCachedBytes = std::size_t(2) << 20;

struct HeadOverride {
  ImageRef source;
  Head head;
};

struct CacheEntry {
  ImageRef source;
  std::optional<Head> head;
  std::unordered_map<Look, ImageRef> looks;
};

// Both tables key on the image's address but hold the image itself and compare it, so an
// entry can only ever answer for the very image it was made for. They are used on the main
// thread only.
std::unordered_map<const Image*, HeadOverride>& headOverrides() {
  static std::unordered_map<const Image*, HeadOverride> table;
  return table;
}

std::unordered_map<const Image*, CacheEntry>& dressCache() {
  static std::unordered_map<const Image*, CacheEntry> table;
  return table;
}

// Bytes held by the pictures the cache made, beside the sources it only refers to.
std::size_t s_dressCacheBytes = 0;

// What `image` itself holds: its display list and the bitmaps it shows, not the images it
// draws (those are sources the cache does not own, or counted on their own).
std::size_t ownBytes(const Image& image) {
  std::size_t bytes = image.ops().size() * sizeof(Image::Op);
  for (const Image::Op& op : image.ops())
    if (const auto* shown = std::get_if<Image::DrawBitmap>(&op))
      bytes += shown->bitmap->rgba.size();
  return bytes;
}

std::optional<Head> headOf(const ImageRef& image) {
  const auto& overrides = headOverrides();
  const auto found = overrides.find(image.get());
  if (found != overrides.end() && found->second.source == image) return found->second.head;
  return findHead(image);
}

// Headband over the head and a cup at each side, or one cup on its strap seen side-on.
Grid headphoneCells(const Head& h) {
  Grid cells = blankGrid();
  const int row = h.row;
  const int start = h.start;
  const int end = h.start + h.length;
  if (h.sideOn) {
    fill(cells, {row - 1, row - 1}, {start + 3, end - 3}, 'G');
    fill(cells, {row, row + 1}, {start + 2, start + 3}, 'G');
    fill(cells, {row + 2, row + 4}, {start + 1, start + 3}, 'G');
  } else {
    fill(cells, {row - 1, row - 1}, {start + 1, end - 2}, 'G');
    fill(cells, {row + 1, row + 3}, {start - 1, start}, 'G');
    fill(cells, {row + 1, row + 3}, {end - 1, end}, 'G');
  }
  return cells;
}

const Grid* hatGlyph(const std::optional<Hat>& hat) {
  if (!hat) return nullptr;
  switch (*hat) {
    case Hat::party:
      return &glyphPartyHat();
    case Hat::nightcap:
      return &glyphNightcap();
  }
  return nullptr;
}

// Adds the bytes of every picture it makes to `madeBytes`.
ImageRef dressed(const ImageRef& image, const std::optional<Head>& head, const Look& look,
                 std::size_t& madeBytes) {
  ImageRef base = look.redness > 0 ? reddened(image, look.redness) : image;
  if (base != image) madeBytes += ownBytes(*base);
  if (!head) return base;

  Head h = *head;
  const bool phones = look.headphones && !h.wearingSomething;
  // With headphones on, a hat sits on the headband.
  if (phones) h.hatBase = std::min(h.hatBase, h.row - 1);
  const Grid* hat = hatGlyph(look.hat);
  const int hatRows = hat ? int(hat->size()) : 0;
  // A hat may lose its top row at the canvas edge; one that would lose more is left off.
  const bool hatFits = hat && h.hatBase - hatRows >= -1;
  if (!phones && !hatFits) return base;

  Painter painter;
  painter.drawImage(std::move(base));
  if (phones) painter.drawGrid(headphoneCells(h));
  if (hatFits) {
    painter.drawGlyph(*hat, (h.start + 1) * cellPt, (h.hatBase - hatRows) * cellPt, cellPt);
  }
  ImageRef result = painter.finish();
  madeBytes += ownBytes(*result);
  return result;
}

}  // namespace

ImageRef dress(const ImageRef& image, const Look& look) {
  if (look.isPlain()) return image;

  auto& cache = dressCache();
  if (cache.size() > maxCachedImages || s_dressCacheBytes > maxCachedBytes) clearDressCache();

  auto found = cache.find(image.get());
  if (found == cache.end() || found->second.source != image) {
    CacheEntry entry{image, headOf(image), {}};
    found = cache.insert_or_assign(image.get(), std::move(entry)).first;
  }
  CacheEntry& entry = found->second;

  const auto cached = entry.looks.find(look);
  if (cached != entry.looks.end()) return cached->second;
  ImageRef result = dressed(image, entry.head, look, s_dressCacheBytes);
  entry.looks.emplace(look, result);
  return result;
}

void registerHeadOverride(const ImageRef& image, const Head& head) {
  headOverrides().insert_or_assign(image.get(), HeadOverride{image, head});
}

std::size_t dressCacheSize() {
  return dressCache().size();
}

std::size_t dressCacheBytes() {
  return s_dressCacheBytes;
}

void clearDressCache() {
  dressCache().clear();
  s_dressCacheBytes = 0;
}

}  // namespace pimsel
