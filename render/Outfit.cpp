#include "render/Outfit.h"

#include <unordered_map>
#include <utility>

#include "render/Glyphs.h"
#include "render/Grid.h"
#include "render/GridImage.h"

namespace pimsel {
namespace {

// Past this many source images the cache is emptied, which bounds its memory.
constexpr std::size_t maxCachedImages = 3000;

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

ImageRef dressed(const ImageRef& image, const std::optional<Head>& head, const Look& look) {
  ImageRef base = look.redness > 0 ? reddened(image, look.redness) : image;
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
  return painter.finish();
}

}  // namespace

ImageRef dress(const ImageRef& image, const Look& look) {
  if (look.isPlain()) return image;

  auto& cache = dressCache();
  if (cache.size() > maxCachedImages) cache.clear();

  auto found = cache.find(image.get());
  if (found == cache.end() || found->second.source != image) {
    CacheEntry entry{image, headOf(image), {}};
    found = cache.insert_or_assign(image.get(), std::move(entry)).first;
  }
  CacheEntry& entry = found->second;

  const auto cached = entry.looks.find(look);
  if (cached != entry.looks.end()) return cached->second;
  ImageRef result = dressed(image, entry.head, look);
  entry.looks.emplace(look, result);
  return result;
}

void registerHeadOverride(const ImageRef& image, const Head& head) {
  headOverrides().insert_or_assign(image.get(), HeadOverride{image, head});
}

std::size_t dressCacheSize() {
  return dressCache().size();
}

void clearDressCache() {
  dressCache().clear();
}

}  // namespace pimsel
