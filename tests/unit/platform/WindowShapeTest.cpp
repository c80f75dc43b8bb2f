/*
 * Checks how an alpha plane becomes a window outline: pixels that are opaque enough are inside,
 * and so are transparent ones that no side-by-side path of transparent pixels links to the border.
 * Text pictures go through alphaOf into WindowShape::of, and drawing turns the shape back into
 * text by asking contains about each pixel, so both sides compare as rows. One test sends the
 * renderer's own bitmap down the same path; the rest pin the alpha threshold, the packed bits and
 * equality.
 */
#include "platform/linux/WindowShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/FigureRenderer.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::sameText;

// Drawings of alpha planes: "#" opaque, "." transparent.
std::vector<std::uint8_t> alphaOf(const std::vector<std::string>& rows) {
  // Rows follow each other without padding, so pixel (x, y) lands at y * width + x.
  std::vector<std::uint8_t> alpha;
  for (const std::string& row : rows) {
    for (char c : row)
      alpha.push_back(c == '#' ? 255 : 0);
  }
  return alpha;
}

// The outline drawn the same way: "#" inside, "." outside.
std::vector<std::string> drawing(const WindowShape& shape) {
  std::vector<std::string> rows;
  for (int y = 0; y < shape.height(); ++y) {
    std::string row;
    for (int x = 0; x < shape.width(); ++x)
      row += shape.contains(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The first row sets the width, so a picture needs at least one row and rows of equal length;
// otherwise the plane would not match the size passed along with it.
std::vector<std::string> outlineOf(const std::vector<std::string>& picture) {
  const int width = int(picture.front().size());
  const int height = int(picture.size());
  return drawing(WindowShape::of(alphaOf(picture), width, height));
}

// The resting pet at one pixel per cell: its eyes are filled, the gaps between its legs and
// under its arms are the desktop's.
TEST(WindowShape, TheRestingPetKeepsItsEyesAndLosesTheGapsBetweenItsLegs) {
  // A cell is cellPt points wide, so this scale yields 34 by 23 pixels and the rows below can be
  // read as cells.
  const Bitmap pixels = bitmap(draw(Pose{}), 1 / cellPt);
  std::vector<std::uint8_t> alpha;
  for (int y = 0; y < pixels.height; ++y) {
    for (int x = 0; x < pixels.width; ++x)
      alpha.push_back(pixels.pixel(x, y)[3]);
  }
  const WindowShape shape = WindowShape::of(alpha, pixels.width, pixels.height);
  const std::string empty(34, '.');
  const std::string body = "....##############................";
  // The gaps at columns 6-7, 10-11 and 14-15 stay open because the legs run down to the bottom
  // edge, while the eyes in rows 11 and 12 have body on all four sides.
  const std::vector<std::string> expected{
      empty,
      empty,
      empty,
      empty,
      empty,
      empty,
      empty,  // rows 0-6
      body,
      body,
      body,
      body,  // 7-10
      body,
      body,  // 11-12: eyes filled
      "######################............",
      "######################............",
      "######################............",
      "######################............",  // 13-16
      body,
      body,  // 17-18
      "....##..##..##..##................",
      "....##..##..##..##................",
      "....##..##..##..##................",
      "....##..##..##..##................",  // 19-22
  };
  EXPECT_TRUE(sameText(expected, drawing(shape)));
}

struct OutlineCase {
  const char* name;
  std::vector<std::string> picture;
  std::vector<std::string> outline;
};

class WindowShapeCases : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(WindowShapeCases, FillsOnlyWhatTheBorderCannotReach) {
  EXPECT_TRUE(sameText(GetParam().outline, outlineOf(GetParam().picture)));
}

// In the gap case the centre pixel escapes through columns 3 and 4 of row 2. In the nested case
// the inner ring is itself enclosed, so the whole square becomes solid.
INSTANTIATE_TEST_SUITE_P(
    Pictures, WindowShapeCases,
    ::testing::Values(
        OutlineCase{"ringWithAHole",
                    {".....", ".###.", ".#.#.", ".###.", "....."},
                    {".....", ".###.", ".###.", ".###.", "....."}},
        OutlineCase{"aGapToTheBorderLeavesItOpen",
                    {".....", ".###.", ".#...", ".###.", "....."},
                    {".....", ".###.", ".#...", ".###.", "....."}},
        // A hole whose only way out is a corner is still a hole: corners do not connect.
        OutlineCase{"cornersDoNotLeak",
                    {"......", ".##...", ".#.#..", "..##..", "......"},
                    {"......", ".##...", ".###..", "..##..", "......"}},
        OutlineCase{"aHoleWithinAHole",
                    {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"},
                    {"#######", "#######", "#######", "#######", "#######", "#######", "#######"}},
        OutlineCase{
            "transparentOnTheBorderIsOutside", {"#.#", "...", "#.#"}, {"#.#", "...", "#.#"}},
        OutlineCase{"nothingDrawnIsAllOutside", {"....", "...."}, {"....", "...."}}),
    [](const ::testing::TestParamInfo<OutlineCase>& param) {
      // GoogleTest takes letters, digits and underscores here, and each name must be unique within
      // the suite.
      return std::string(param.param.name);
    });

TEST(WindowShape, HalfOpaquePixelsBelongToThePet) {
  // The threshold is inclusive: opaqueAlpha itself is inside, one less is outside.
  const std::vector<std::uint8_t> alpha{WindowShape::opaqueAlpha,
                                        std::uint8_t(WindowShape::opaqueAlpha - 1), 0};
  const WindowShape shape = WindowShape::of(alpha, 3, 1);
  EXPECT_TRUE(shape.contains(0, 0));
  EXPECT_FALSE(shape.contains(1, 0));
  EXPECT_FALSE(shape.contains(2, 0));
}

// XCreateBitmapFromData's layout: whole bytes per row, the leftmost pixel in the lowest bit.
TEST(WindowShape, BitsAreLaidOutForAnXBitmap) {
  const WindowShape shape =
      WindowShape::of(alphaOf({"#........#", "..........", ".#.......#"}), 10, 3);
  // Ten pixels need two bytes per row. In row 0, x = 0 sets bit 0 of the first byte (0x01) and x =
  // 9 sets bit 1 of the second (0x02). Column 10 would fall into the padding bits, so contains
  // must check the width.
  EXPECT_EQ(shape.bits(), (std::vector<std::uint8_t>{0x01, 0x02, 0x00, 0x00, 0x02, 0x02}));
  EXPECT_FALSE(shape.contains(10, 0));
  EXPECT_FALSE(shape.contains(-1, 0));
}

TEST(WindowShape, EqualOutlinesCompareEqual) {
  const auto ring = alphaOf({"###", "#.#", "###"});
  const auto full = alphaOf({"###", "###", "###"});
  EXPECT_EQ(WindowShape::of(ring, 3, 3), WindowShape::of(full, 3, 3));
  // Here the gap touches the right edge, so the centre stays outside and the outline differs from
  // the full square.
  EXPECT_NE(WindowShape::of(ring, 3, 3), WindowShape::of(alphaOf({"###", "#..", "###"}), 3, 3));
}

}  // namespace
}  // namespace pimsel
