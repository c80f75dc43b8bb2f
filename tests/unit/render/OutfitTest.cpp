/*
 * Checks how hats, headphones and a red tint are laid over drawn figures and how the results are
 * cached. dress() places headwear relative to the head that findHead() finds or that was
 * registered for the image, and applies the tint by level. Expected pictures are the undressed
 * frame edited with put() and compared as text, one character per cell, while tint tests compare
 * bitmap bytes at scale 2. Image references compare by identity, so an equal reference means that
 * the same object came back.
 */
#include "render/Outfit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PictureText.h"
#include "render/FigureRenderer.h"
#include "render/GridImage.h"
#include "render/Palette.h"
#include "render/SceneGrids.h"

namespace pimsel {
namespace {

using testing::looksLike;
using testing::pictureOf;

const Look partyHat{Hat::party};
const Look nightcap{Hat::nightcap};
const Look headphones{std::nullopt, true};

// Every test starts with an empty cache, so sizes and identities are its own.
class Outfit : public ::testing::Test {
 protected:
  void SetUp() override { clearDressCache(); }
  void TearDown() override { clearDressCache(); }
};

Pose hardHatPose() {
  Pose pose;
  pose.hardHat = true;
  return pose;
}

// Writes `text` into `picture` from (row, col) on, like an expected overlay drawn by hand.
void put(Grid& picture, int row, int col, const std::string& text) {
  // A dot in `text` overwrites too and makes its cell transparent. The text must fit: past the
  // row's end replace() lengthens the row, and the comparison then fails.
  picture[row].replace(std::size_t(col), text.size(), text);
}

// Colour alone decides, so prop colours such as the box lid and the flame core count as body.
// puffGray, in which the headphones are drawn, is neither body nor headwear. At alpha 0.5 both
// tests say no.
TEST(OutfitColours, BodyAndHeadwearTests) {
  struct Case {
    const char* name;
    Color color;
    bool body;
    bool headwear;
  };
  const Case cases[] = {
      {"claudeOrange", claudeOrange, true, false},
      {"claudeShade", claudeShade, true, false},
      {"box lid", {0.75, 0.55, 0.32}, true, false},
      {"flame core", {1.0, 0.5, 0.1}, true, false},
      {"lit button cap", {1.0, 0.4, 0.35}, true, false},
      {"hatYellow", hatYellow, false, true},
      {"headphoneGray", headphoneGray, false, true},
      {"slowYellow", slowYellow, false, true},
      {"silver", silver, false, false},
      {"ink", ink, false, false},
      {"popcornCream", popcornCream, false, false},
      {"bucketRed", bucketRed, false, false},
      {"chairBlue", chairBlue, false, false},
      {"chairShadow", chairShadow, false, false},
      {"puffGray", puffGray, false, false},
      {"partyMagenta", partyMagenta, false, false},
      {"stopRed", stopRed, false, false},
      {"batteryGreen", batteryGreen, false, false},
      {"waveBlue", waveBlue, false, false},
      {"nightNavy", nightNavy, false, false},
      {"bookBrown", bookBrown, false, false},
      {"lowBatteryRed", lowBatteryRed, false, false},
      {"lowBatteryShade", lowBatteryShade, false, false},
      {"systemPink", systemPink, false, false},
      {"half-transparent orange", {0.85, 0.47, 0.34, 0.5}, false, false},
      {"half-transparent yellow", {1.0, 0.8, 0.1, 0.5}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isBody(c.color), c.body) << c.name;
    EXPECT_EQ(isHeadwear(c.color), c.headwear) << c.name;
  }
}

// A Head holds the row, start and length of the body run and whether it is side-on, then the
// topmost row including headwear, and last whether headwear is already worn. Under the hard hat
// the run is on row 8 and the top on row 4.
TEST(FindHead, FindsTheHeadOfStandingAndSideOnFigures) {
  struct Case {
    const char* name;
    ImageRef image;
    Head head;
  };
  Pose lifted;
  // A row is 1.25 points high, so 2.5 moves the head up two rows, from 7 to 5.
  lifted.lift = 2.5;
  const Case cases[] = {
      {"resting", draw(Pose{}), {7, 4, 14, false, 7, false}},
      {"lifted", draw(lifted), {5, 4, 14, false, 5, false}},
      {"side-on", draw(sideGuy()), {9, 6, 16, true, 9, false}},
      // The brim covers row 7; the hat's crown and top stack up to row 4.
      {"hard hat", draw(hardHatPose()), {8, 4, 14, false, 4, true}},
  };
  for (const Case& c : cases) {
    const std::optional<Head> head = findHead(c.image);
    ASSERT_TRUE(head) << c.name;
    EXPECT_EQ(*head, c.head) << c.name;
  }
}

// Ranges in fill() include both ends, so {2, 8} is seven cells and {0, 7} is eight, the shortest
// run accepted. The two runs of four on row 12 are not added together across the gap at column 24.
TEST(FindHead, NeedsARunOfEightBodyCells) {
  Grid grid = blankGrid();
  fill(grid, {5, 10}, {2, 8}, 'X');     // seven wide: not a head
  fill(grid, {12, 12}, {20, 23}, 'X');  // two runs of four with a gap
  fill(grid, {12, 12}, {25, 28}, 'X');
  EXPECT_FALSE(findHead(draw(grid)));
  EXPECT_FALSE(findHead(draw(armchair())));

  // Of two equally wide runs the left one is the head.
  fill(grid, {14, 14}, {0, 7}, 'X');
  fill(grid, {14, 14}, {20, 27}, 'X');
  const std::optional<Head> head = findHead(draw(grid));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->row, 14);
  EXPECT_EQ(head->start, 0);
  EXPECT_EQ(head->length, 8);
}

TEST(FindHead, ARunTouchingTheRightEdgeEndsThere) {
  Grid grid = blankGrid();
  // Column 33 is the last one, so no other cell closes this run of ten. It consists of shade
  // cells, and the head counts as side-on.
  fill(grid, {3, 3}, {24, 33}, 'S');
  const std::optional<Head> head = findHead(draw(grid));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->start, 24);
  EXPECT_EQ(head->length, 10);
  EXPECT_TRUE(head->sideOn);
}

TEST_F(Outfit, PartyHatAndHeadphonesOnTheRestingFigure) {
  const ImageRef rest = draw(Pose{});
  const Grid bare = pictureOf(rest);

  Grid hat = bare;
  const char* partyRows[] = {"..P..", "..M..", ".YYY.", ".MMM.", "YYYYY", "MMMMM"};
  for (int i = 0; i < 6; ++i)
    put(hat, 1 + i, 5, partyRows[i]);
  EXPECT_TRUE(looksLike(dress(rest, partyHat), hat));

  // The headband takes row 6, just above the head, and pushes the hat up from rows 1 to 6 to rows
  // 0 to 5. The cups straddle the head's ends at columns 4 and 17.
  Grid both = bare;
  for (int i = 0; i < 6; ++i)
    put(both, i, 5, partyRows[i]);
  put(both, 6, 5, "GGGGGGGGGGGG");
  for (int r = 8; r <= 10; ++r) {
    put(both, r, 3, "GG");
    put(both, r, 17, "GG");
  }
  EXPECT_TRUE(looksLike(dress(rest, Look{Hat::party, true}), both));
}

// A hat is stacked on the headwear already there, not on the head's own row. Above a top on row 4
// the party hat would need rows -2 to 3 and is refused, while the four rows of the nightcap fit in
// rows 0 to 3.
TEST_F(Outfit, HardHatKeepsItsWearerFromHeadphonesAndTallHats) {
  const ImageRef hardHat = draw(hardHatPose());
  EXPECT_EQ(dress(hardHat, partyHat), hardHat) << "a party hat would lose two rows";
  EXPECT_EQ(dress(hardHat, headphones), hardHat);
  EXPECT_EQ(dress(hardHat, Look{Hat::party, true}), hardHat);

  Grid expected = pictureOf(hardHat);
  const char* capRows[] = {"..NNN...", ".NNNNN..", "NNNNNNNI", "IIIIII.."};
  for (int i = 0; i < 4; ++i)
    put(expected, i, 5, capRows[i]);
  EXPECT_TRUE(looksLike(dress(hardHat, nightcap), expected));
}

TEST_F(Outfit, AHatMayLoseOnlyItsTopRowAtTheCanvasEdge) {
  Pose pose;
  pose.lift = 2.5;  // head on row 5: the party hat's pompom would sit on row -1
  const ImageRef high = draw(pose);
  // The hat spans rows -1 to 4. Its first row is cut off, so row 0 shows the second row of the
  // drawing.
  const Grid dressed = pictureOf(dress(high, partyHat));
  EXPECT_EQ(dressed[0].substr(5, 5), "..M..");
  EXPECT_EQ(dressed[4].substr(5, 5), "MMMMM");

  pose.lift = 3.75;  // head on row 4: two rows would be lost
  const ImageRef higher = draw(pose);
  // The hat would start on row -2, so the frame itself comes back. The nightcap needs just rows 0
  // to 3.
  EXPECT_EQ(dress(higher, partyHat), higher);
  EXPECT_NE(dress(higher, nightcap), higher);
}

// The head covers columns 6 to 21 from row 9 down. From this side a single cup is drawn, two cells
// wide at first and three from row 11 on, with the band on row 8.
TEST_F(Outfit, HeadphonesSeenFromTheSide) {
  const ImageRef side = draw(sideGuy());
  Grid expected = pictureOf(side);
  put(expected, 8, 9, "GGGGGGGGGGG");
  for (const int r : {9, 10})
    put(expected, r, 8, "GG");
  for (const int r : {11, 12, 13})
    put(expected, r, 7, "GGG");
  EXPECT_TRUE(looksLike(dress(side, headphones), expected));
}

TEST_F(Outfit, LyingFramesUseTheirRegisteredHead) {
  Grid grid = blankGrid();
  fill(grid, {12, 16}, {18, 22}, 'X');  // seven cells: too narrow for the head finder
  fill(grid, {12, 16}, {23, 24}, 'S');
  const ImageRef lying = draw(grid);
  const ImageRef lookalike = draw(grid);
  // The override belongs to this image object and not to its pixels, so the lookalike still has no
  // head.
  registerHeadOverride(lying, lyingHead());

  EXPECT_EQ(dress(lookalike, partyHat), lookalike) << "the override is for one image only";

  const Grid bare = pictureOf(lying);
  const char* partyRows[] = {"..P..", "..M..", ".YYY.", ".MMM.", "YYYYY", "MMMMM"};
  Grid hat = bare;
  for (int i = 0; i < 6; ++i)
    put(hat, 6 + i, 19, partyRows[i]);
  EXPECT_TRUE(looksLike(dress(lying, partyHat), hat));

  Grid both = bare;
  // The head's top is row 12. As on the standing figure, the band takes the row above it and the
  // hat moves up by one.
  for (int i = 0; i < 6; ++i)
    put(both, 5 + i, 19, partyRows[i]);
  put(both, 11, 21, "GGG");
  for (const int r : {12, 13})
    put(both, r, 20, "GG");
  for (const int r : {14, 15, 16})
    put(both, r, 19, "GGG");
  EXPECT_TRUE(looksLike(dress(lying, Look{Hat::party, true}), both));
}

// Each level goes a third of the way further from the plain colour to the level 3 target, and the
// fraction is dropped. Body green falls from 119 to 33: level 1 is 119 - 28.67 = 90.33, expected
// as 90, and level 2 is 61.67, expected as 61.
TEST(Tint, TargetsFollowTheLevel) {
  struct Case {
    int level;
    std::uint8_t body[3];
    std::uint8_t shade[3];
  };
  const Case cases[] = {{1, {221, 90, 69}, {172, 70, 52}},
                        {2, {225, 61, 51}, {165, 45, 36}},
                        {3, {229, 33, 33}, {158, 20, 20}}};
  const ImageRef side = draw(sideGuy());
  for (const Case& c : cases) {
    const Bitmap pixels = bitmap(reddened(side, c.level), 2);
    const std::uint8_t* body = pixels.pixel(38, 30);   // column 15, row 12 of the Grid
    const std::uint8_t* shade = pixels.pixel(16, 30);  // column 6
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(body[ch], c.body[ch]) << "level " << c.level << " channel " << ch;
      EXPECT_EQ(shade[ch], c.shade[ch]) << "level " << c.level << " channel " << ch;
    }
    EXPECT_EQ(body[3], 255);
  }
}

// Opaque body and shade pixels must turn into their exact level 3 targets, while transparent
// pixels and four prop and glyph colours must keep their bytes. Pixels in neither group, such as
// blended edges, are not compared.
TEST(Tint, RecoloursEveryBodyPixelAndNothingElse) {
  Pose pose;
  pose.prop = Prop::battery(6);
  pose.extra = Extra::sweat();
  pose.glasses = true;
  for (const ImageRef& image : {draw(pose), draw(sideGuy())}) {
    const Bitmap before = bitmap(image, 2);
    const Bitmap after = bitmap(reddened(image, 3), 2);
    ASSERT_EQ(after.width, 85);
    ASSERT_EQ(after.height, 57);
    int bodyPixels = 0;
    int otherPixels = 0;
    for (int y = 0; y < before.height; ++y) {
      for (int x = 0; x < before.width; ++x) {
        const std::uint8_t* b = before.pixel(x, y);
        const std::uint8_t* a = after.pixel(x, y);
        const std::vector<std::uint8_t> was(b, b + 4);
        const std::vector<std::uint8_t> now(a, a + 4);
        if (was == std::vector<std::uint8_t>{217, 119, 87, 255}) {
          EXPECT_EQ(now, (std::vector<std::uint8_t>{229, 33, 33, 255})) << x << "," << y;
          ++bodyPixels;
        } else if (was == std::vector<std::uint8_t>{180, 96, 68, 255}) {
          EXPECT_EQ(now, (std::vector<std::uint8_t>{158, 20, 20, 255})) << x << "," << y;
          ++bodyPixels;
        } else if (b[3] == 0 ||
                   std::string("IgVH").find(testing::pixelChar(b)) != std::string::npos) {
          // Eye holes, glyphs, props, glasses and the background stay exactly as they were.
          EXPECT_EQ(now, was) << x << "," << y;
          ++otherPixels;
        }
      }
    }
    EXPECT_GT(bodyPixels, 500);
    EXPECT_GT(otherPixels, 2000);
  }
}

// The tint judges a pixel by its colour and not by what was drawn there, so it cannot tell a warm
// prop from the figure.
TEST(Tint, WarmPropColoursPassForBodyToo) {
  const auto pixelAfter = [](const Pose& pose, int x, int y) {
    const Bitmap pixels = bitmap(reddened(draw(pose), 3), 2);
    return std::vector<std::uint8_t>(pixels.pixel(x, y), pixels.pixel(x, y) + 4);
  };
  const std::vector<std::uint8_t> body{229, 33, 33, 255};
  const std::vector<std::uint8_t> shade{158, 20, 20, 255};
  Pose box;
  box.prop = Prop::box();
  EXPECT_EQ(pixelAfter(box, 20, 33), shade) << "the lid";
  Pose candle;
  candle.prop = Prop::candle(0);
  EXPECT_EQ(pixelAfter(candle, 49, 21), body) << "the flame's core";
  Pose button;
  button.prop = Prop::button(false, true);
  EXPECT_EQ(pixelAfter(button, 66, 39), body) << "the lit cap";
}

TEST(Tint, PartlyCoveredPixelsKeepTheirCoverage) {
  // 80 % orange: judged by its colour, it gets the body target at 80 % coverage, which keeps
  // the premultiplied bytes valid (no channel above alpha).
  Color faint = claudeOrange;
  faint.alpha = 0.8;
  const ImageRef image = Image::make({Image::Fill{Rect{0, 0, canvasWidth, canvasHeight}, faint}});
  const Bitmap pixels = bitmap(reddened(image, 3), 2);
  const std::uint8_t* p = pixels.pixel(40, 20);
  EXPECT_EQ(p[3], 204);
  // Premultiplied, 229 becomes 183.2 and 33 becomes 26.4. The tolerance of 1.5 leaves room for
  // rounding to whole bytes.
  EXPECT_NEAR(p[0], 229 * 0.8, 1.5);
  EXPECT_NEAR(p[1], 33 * 0.8, 1.5);
  EXPECT_NEAR(p[2], 33 * 0.8, 1.5);

  faint.alpha = 0.5;  // at most half covered: left alone
  const ImageRef half = Image::make({Image::Fill{Rect{0, 0, canvasWidth, canvasHeight}, faint}});
  EXPECT_EQ(bitmap(reddened(half, 3), 2).rgba, bitmap(half, 2).rgba);
}

TEST_F(Outfit, AFrameWithoutAHeadGetsOnlyTheTint) {
  Grid grid = blankGrid();
  // Columns 3 to 8 make runs of six, two short of a head, and chair cells are not body, so hat and
  // headphones have no place to go.
  fill(grid, {10, 14}, {3, 8}, 'X');
  fill(grid, {18, 22}, {3, 30}, 'C');
  const ImageRef scene = draw(grid);
  const ImageRef dressed = dress(scene, Look{Hat::party, true, 2});
  EXPECT_NE(dressed, scene);
  EXPECT_EQ(bitmap(dressed, 2).rgba, bitmap(reddened(scene, 2), 2).rgba);
}

TEST_F(Outfit, PlainLooksLeaveTheFrameAndTheCacheAlone) {
  const ImageRef rest = draw(Pose{});
  EXPECT_EQ(dress(rest, Look{}), rest);
  EXPECT_EQ(dressCacheSize(), 0u);
  EXPECT_TRUE(Look{}.isPlain());
  EXPECT_FALSE(partyHat.isPlain());
  // The extra parentheses keep the commas between the braces from splitting the macro's argument.
  EXPECT_FALSE((Look{std::nullopt, false, 1}.isPlain()));
}

TEST_F(Outfit, DressedFramesAreCachedPerImageAndLook) {
  const ImageRef rest = draw(Pose{});
  const ImageRef first = dress(rest, Look{Hat::nightcap, true, 1});
  EXPECT_EQ(dress(rest, Look{Hat::nightcap, true, 1}), first);
  const ImageRef redder = dress(rest, Look{Hat::nightcap, true, 2});
  EXPECT_NE(redder, first);
  EXPECT_EQ(dress(rest, Look{Hat::nightcap, true, 2}), redder);
  EXPECT_EQ(dressCacheSize(), 1u) << "one entry per source image";

  // An equal-looking but different image is a different source.
  const ImageRef twin = draw(Pose{});
  EXPECT_NE(dress(twin, Look{Hat::nightcap, true, 1}), first);
  EXPECT_EQ(dressCacheSize(), 2u);
}

TEST_F(Outfit, TheCacheKeepsItsSourcesAliveUntilCleared) {
  ImageRef rest = draw(Pose{});
  const std::weak_ptr<const Image> watch = rest;
  // The result is dropped at once and `rest` is reset next, so from then on the cache alone keeps
  // the source alive.
  dress(rest, partyHat);
  rest.reset();
  // While the entry exists its image cannot die, so its address cannot be reused by another.
  EXPECT_FALSE(watch.expired());
  clearDressCache();
  EXPECT_TRUE(watch.expired());
}

TEST_F(Outfit, TheCacheIsEmptiedOncePastThreeThousandImages) {
  std::vector<ImageRef> images;
  for (int i = 0; i < 3001; ++i)
    images.push_back(draw(blankGrid()));
  for (int i = 0; i < 3000; ++i)
    dress(images[std::size_t(i)], partyHat);
  EXPECT_EQ(dressCacheSize(), 3000u);
  dress(images[3000], partyHat);
  EXPECT_EQ(dressCacheSize(), 3001u) << "3000 entries are still allowed";
  // With 3001 entries the cache is past its bound, so this new image empties it completely and is
  // then stored as the single entry. Old entries are not dropped one by one.
  const ImageRef rest = draw(Pose{});
  const ImageRef dressed = dress(rest, partyHat);
  EXPECT_EQ(dressCacheSize(), 1u);
  EXPECT_EQ(dress(rest, partyHat), dressed);
}

TEST_F(Outfit, TheCacheIsEmptiedOnceItsTintedFramesPassTwoMegabytes) {
  // Tinted frames hold a bitmap each: without a bound on bytes, tinting every frame would keep
  // tens of megabytes even below the count bound.
  constexpr std::size_t budget = std::size_t(2) << 20;
  std::vector<ImageRef> images;
  for (int i = 0; i < 200; ++i)
    images.push_back(draw(Pose{}));
  const Look tinted{std::nullopt, false, 1};
  std::size_t mostHeld = 0;
  std::size_t emptied = 0;
  std::size_t before = 0;
  for (const ImageRef& image : images) {
    dress(image, tinted);
    // The images are distinct and the vector keeps them alive, so a new one adds an entry, and a
    // smaller size means the cache was emptied.
    if (dressCacheSize() < before) ++emptied;
    before = dressCacheSize();
    mostHeld = std::max(mostHeld, dressCacheBytes());
  }
  EXPECT_EQ(emptied, 1u) << "200 tinted frames pass the budget once";
  EXPECT_GT(mostHeld, budget);
  // The total may pass the budget before the cache is emptied. The margin of budget / 50 is 41943
  // bytes.
  EXPECT_LT(mostHeld, budget + budget / 50) << "one frame past the budget at most";
  // What is cached after the emptying is still answered from the cache.
  const ImageRef again = dress(images.back(), tinted);
  EXPECT_EQ(dress(images.back(), tinted), again);
  // The byte count must go back to zero with the entries, or the next emptying would come too
  // early.
  clearDressCache();
  EXPECT_EQ(dressCacheBytes(), 0u);
}

}  // namespace
}  // namespace pimsel
