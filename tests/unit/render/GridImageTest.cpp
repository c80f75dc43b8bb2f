/*
 * Checks the way from character grids and glyphs to pixels. A grid is drawn straight into an
 * image, while a Painter collects fills, clears and glyphs until finish hands them over as one
 * image. The painter carries state between calls: its first glyph turns smoothing off for what
 * follows, and finish resets it. Results are read back as text pictures, as operations or as RGBA
 * bytes.
 */
#include "render/GridImage.h"

#include <gtest/gtest.h>

#include "PictureText.h"
#include "render/Glyphs.h"
#include "render/Palette.h"
#include "render/SceneGrids.h"

namespace pimsel {
namespace {

using testing::looksLike;
using testing::pictureOf;

bool allTransparent(const Bitmap& pixels) {
  // Pixels are four bytes with alpha last, hence the start at 3 and the step of 4.
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) {
    if (pixels.rgba[i] != 0) return false;
  }
  return true;
}

TEST(GridImage, EmptyAndEyeCellsPaintNothing) {
  Grid grid = blankGrid();
  // The pairs are a row range and a column range, both inclusive: rows 3 to 5, columns 12 to 20.
  fill(grid, {3, 12}, {5, 20}, 'E');
  grid[0][0] = 'Q';  // not in the palette either
  EXPECT_TRUE(allTransparent(bitmap(draw(grid), 2)));
}

TEST(GridImage, APaintedGridShowsEachCellInItsColour) {
  Grid expected = frontGuy();
  for (std::string& row : expected) {
    // Eye cells paint nothing, so they read back as empty.
    for (char& ch : row)
      ch = ch == 'E' ? '.' : ch;
  }
  EXPECT_TRUE(looksLike(draw(frontGuy()), expected));

  Grid mixed = blankGrid();
  // One cell for each of the sixteen palette characters. W has the colour of I, and a picture
  // knows colours alone, so it reads back as I.
  mixed[4] = "WIXSLPRNCDGHMYVB..................";
  EXPECT_EQ(pictureOf(draw(mixed))[4], "IIXSLPRNCDGHMYVB..................");
}

TEST(GridImage, BitmapSizesTruncate) {
  const ImageRef image = draw(frontGuy());
  const Bitmap two = bitmap(image, 2);
  // The canvas is 42.5 by 28.75 points: at scale 2 the height of 57.5 pixels is cut to 57, while
  // 0.8 gives exactly 34 by 23.
  EXPECT_EQ(two.width, 85);
  EXPECT_EQ(two.height, 57);
  const Bitmap cells = bitmap(image, 0.8);
  EXPECT_EQ(cells.width, 34);
  EXPECT_EQ(cells.height, 23);
}

TEST(GridImage, BitmapsHoldPremultipliedColour) {
  // Half-transparent white: premultiplied bytes are half of 255, straight ones would be 255.
  const ImageRef image =
      Image::make({Image::Fill{Rect{0, 0, canvasWidth, canvasHeight}, Color{1, 1, 1, 0.5}}});
  const Bitmap pixels = bitmap(image, 1);
  const std::uint8_t* p = pixels.pixel(3, 3);
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_NEAR(p[1], 128, 1);
  EXPECT_NEAR(p[2], 128, 1);
  EXPECT_NEAR(p[3], 128, 1);
}

TEST(Painter, GlyphOverrideRecoloursOnlyXCells) {
  Painter painter;
  painter.drawGlyph({"XI", "WY"}, 2 * cellPt, 3 * cellPt, cellPt, batteryGreen);
  const Grid picture = pictureOf(painter.finish());
  EXPECT_EQ(picture[3].substr(0, 5), "..gI.");
  EXPECT_EQ(picture[4].substr(0, 5), "..IY.");
}

TEST(Painter, GlyphCellsScaleWithTheirSize) {
  Painter painter;
  // The sparkle is a plus sign in a 3 by 3 glyph. Doubled cells make it six wide and six high, so
  // it fills rows 2 to 7 and leaves row 8 empty.
  painter.drawGlyph(sparkle(), 10 * cellPt, 2 * cellPt, 2 * cellPt);
  const Grid picture = pictureOf(painter.finish());
  EXPECT_EQ(picture[2].substr(10, 6), "..II..");
  EXPECT_EQ(picture[4].substr(10, 6), "IIIIII");
  EXPECT_EQ(picture[7].substr(10, 6), "..II..");
  EXPECT_EQ(picture[8].substr(10, 6), "......");
}

TEST(Painter, FillsAreSmoothUntilTheFirstGlyphAndHardEdgedAfter) {
  Painter painter;
  painter.fill({0, 0, 5, 5}, claudeOrange);
  painter.clear({1, 1, 1, 1});
  painter.drawGlyph(glyphBang(), 10, 0, 1, ink);
  painter.fill({20, 0, 5, 5}, silver);
  painter.clear({21, 1, 1, 1});
  const ImageRef image = painter.finish();

  std::vector<Smoothing> seen;
  for (const Image::Op& op : image->ops()) {
    if (const auto* f = std::get_if<Image::Fill>(&op)) seen.push_back(f->smoothing);
    if (const auto* c = std::get_if<Image::Clear>(&op)) seen.push_back(c->smoothing);
  }
  // Two operations come before the glyph and two after it, and the glyph adds at least one, so
  // index 2 is its first fill.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], Smoothing::standard);
  EXPECT_EQ(seen[1], Smoothing::standard);
  for (std::size_t i = 2; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], Smoothing::off) << i;
}

TEST(Painter, MergedGlyphRunsCoverTheSamePixelsAsSingleCells) {
  // Odd positions and cell sizes put edges inside pixels at every scale tried.
  const Grid glyph{"XXXII.X", ".XXXXX.", "YYI..II"};
  Painter painter;
  painter.drawGlyph(glyph, 3.3, 2.7, 1.37, stopRed);
  const ImageRef merged = painter.finish();

  std::vector<Image::Op> cells;
  for (std::size_t i = 0; i < glyph.size(); ++i) {
    for (std::size_t j = 0; j < glyph[i].size(); ++j) {
      const char ch = glyph[i][j];
      if (ch == '.') continue;
      // Characters other than X and the dot must be in the palette, since the result is
      // dereferenced unchecked.
      const Color color = ch == 'X' ? stopRed : *paletteColor(ch);
      cells.emplace_back(
          Image::Fill{Rect{3.3 + double(j) * 1.37, 2.7 + double(i) * 1.37, 1.37, 1.37}, color});
    }
  }
  const ImageRef single = Image::make(cells);
  // Makes sure that cells were merged at all; otherwise the pixel comparison would say nothing
  // about merging.
  EXPECT_LT(merged->ops().size(), single->ops().size());
  for (const double scale : {0.8, 1.0, 2.0, 3.7}) {
    EXPECT_EQ(bitmap(merged, scale).rgba, bitmap(single, scale).rgba) << "scale " << scale;
  }
}

TEST(Painter, FinishLeavesAFreshPainter) {
  Painter painter;
  painter.drawGlyph(sparkle(), 0, 0);
  const ImageRef first = painter.finish();
  // The glyph had switched smoothing off, so finish must restore it along with emptying the list.
  // Otherwise the next image would start with hard edges.
  EXPECT_EQ(painter.smoothing(), Smoothing::standard);
  const ImageRef second = painter.finish();
  EXPECT_NE(first, second);
  EXPECT_TRUE(second->ops().empty());
}

}  // namespace
}  // namespace pimsel
