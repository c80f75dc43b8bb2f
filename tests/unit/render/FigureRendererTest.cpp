/*
 * Draws poses and checks the result at three levels: as text pictures with one character per cell,
 * as the list of fill and clear operations, and as bitmap pixels where cells are too coarse. Most
 * tests start from a default Pose, change a field or two and compare with restPicture or with the
 * picture of another pose. Operation order matters throughout, because later fills cover earlier
 * ones: body and legs come first, then eyes, prop, arms and finally the extra. Lengths are in
 * points; a cell is 1.25 points and u is 2.5, so one u spans two cells.
 */
#include "render/FigureRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "PictureText.h"
#include "render/Palette.h"

namespace pimsel {
namespace {

using testing::emptyRow;
using testing::fromRuns;
using testing::looksLike;
using testing::matchesGolden;
using testing::pictureOf;

Grid restPicture() {
  // Each run names its first and last row, both included, and together the runs cover rows 0 to
  // 22.
  return fromRuns({{0, 6, emptyRow()},
                   {7, 10, "....XXXXXXXXXXXXXX................"},
                   {11, 12, "....XX..XXXXXX..XX................"},
                   {13, 16, "XXXXXXXXXXXXXXXXXXXXXX............"},
                   {17, 18, "....XXXXXXXXXXXXXX................"},
                   {19, 22, "....XX..XX..XX..XX................"}});
}

// Keeps the rectangles in painting order, which lets callers pick one by position, such as the
// last page of the book.
std::vector<Rect> fillsIn(const ImageRef& image, const Color& color) {
  std::vector<Rect> rects;
  for (const Image::Op& op : image->ops()) {
    const auto* fill = std::get_if<Image::Fill>(&op);
    if (fill && fill->color == color) rects.push_back(fill->rect);
  }
  return rects;
}

// Eyes and mouth are cleared out of the body rather than painted, so this is how tests find them.
std::vector<Rect> clears(const ImageRef& image) {
  std::vector<Rect> rects;
  for (const Image::Op& op : image->ops()) {
    if (const auto* clear = std::get_if<Image::Clear>(&op)) rects.push_back(clear->rect);
  }
  return rects;
}

TEST(FigureRenderer, TheDefaultPoseIsTheRestingFigure) {
  EXPECT_TRUE(looksLike(draw(Pose{}), restPicture()));
}

TEST(FigureRenderer, LiftRaisesTheFigureButNotTheMarksOnTheCanvas) {
  Pose pose;
  pose.extra = Extra::alert(1);
  const Grid low = pictureOf(draw(pose));
  // 2.5 points are two cells, so the figure's row r + 2 moves to row r and the two bottom rows
  // become empty.
  pose.lift = 2.5;
  const Grid high = pictureOf(draw(pose));
  for (int r = 0; r <= 4; ++r)
    EXPECT_EQ(high[r], low[r]) << "alert row " << r;
  // Guards the comparison above: without a visible alert mark, equal empty rows would prove
  // nothing.
  EXPECT_EQ(low[0].substr(10, 2), "YY");
  for (int r = 5; r <= 20; ++r)
    EXPECT_EQ(high[r], low[r + 2]) << "figure row " << r;
  EXPECT_EQ(high[21], emptyRow());
  EXPECT_EQ(high[22], emptyRow());

  // The button and the confetti keep their places on the canvas as well.
  for (const Prop prop : {Prop::button(false, true), Prop::none()}) {
    Pose still;
    still.prop = prop;
    still.extra = Extra::confetti(2);
    Pose lifted = still;
    lifted.lift = 2.5;
    const ImageRef stillImage = draw(still);
    const ImageRef liftedImage = draw(lifted);
    const auto& a = stillImage->ops();
    const auto& b = liftedImage->ops();
    // The two lists are compared index by index below, so they must have the same length first.
    ASSERT_EQ(a.size(), b.size());
    // The first operation belongs to the figure, so it has to move. This shows that the lift took
    // effect before the confetti is checked for standing still.
    EXPECT_NE(std::get<Image::Fill>(a[0]).rect, std::get<Image::Fill>(b[0]).rect);
    // Confetti is painted last: 18 squares, and before them the arms; the button precedes.
    for (std::size_t i = a.size() - 18; i < a.size(); ++i) {
      EXPECT_EQ(std::get<Image::Fill>(a[i]).rect, std::get<Image::Fill>(b[i]).rect) << i;
    }
  }
  Pose button;
  button.prop = Prop::button(true, false);
  Pose liftedButton = button;
  liftedButton.lift = 2.5;
  // The arms of this pose end at column 21, so from column 24 on the row holds the button alone.
  EXPECT_EQ(pictureOf(draw(button))[16].substr(24), pictureOf(draw(liftedButton))[16].substr(24));
}

// The height in points of the opaque column at x (points), counted from the top of the legs.
double legLength(const ImageRef& image, double x) {
  // Four pixels per point make both expected lengths whole: 5 points are 20 pixels and 3.5 points
  // are 14.
  constexpr double scale = 4;
  const Bitmap pixels = bitmap(image, scale);
  const int column = int(x * scale);
  // The legs start six u below the top of the head: 8.75 + 15 = 23.75 points, pixel row 95 of 115.
  int row = int((headTop + 6 * u) * scale);
  int length = 0;
  // The height check ends the walk for a full leg, which reaches the bottom edge of the bitmap.
  while (row < pixels.height && pixels.pixel(column, row)[3] == 255)
    ++length, ++row;
  return length / scale;
}

TEST(FigureRenderer, StepsShortenAlternateLegs) {
  struct Case {
    int step;
    double legs[4];
  };
  // Odd steps from 1 up lift the second and fourth leg by 1.5 points, and even steps other than 0
  // lift the first and third. Step -1 keeps all four down like 0, yet -2 acts like 2, so negative
  // steps are not simply mirrored.
  const Case cases[] = {{0, {5, 5, 5, 5}},     {-1, {5, 5, 5, 5}},    {1, {5, 3.5, 5, 3.5}},
                        {2, {3.5, 5, 3.5, 5}}, {3, {5, 3.5, 5, 3.5}}, {-2, {3.5, 5, 3.5, 5}}};
  for (const Case& c : cases) {
    Pose pose;
    pose.step = c.step;
    const ImageRef image = draw(pose);
    for (int leg = 0; leg < 4; ++leg) {
      // Legs are one u wide and start at 2, 4, 6 and 8 u, so the extra half u samples the middle
      // of each.
      EXPECT_EQ(legLength(image, (2 + 2 * leg + 0.5) * u), c.legs[leg])
          << "step " << c.step << " leg " << leg;
    }
  }
}

TEST(FigureRenderer, LookMovesTheEyesButNotTheGlasses) {
  Pose pose;
  // 1.25 points are one cell: the eyes move from columns 6-7 and 14-15 to 7-8 and 15-16.
  pose.lookX = 1.25;
  Grid expected = restPicture();
  for (const int r : {11, 12})
    expected[r] = "....XXX..XXXXXX..X................";
  EXPECT_TRUE(looksLike(draw(pose), expected));

  pose.glasses = true;
  Pose straight;
  straight.glasses = true;
  // The frames are fills and the eyes are clears, so the two lists separate what must stay from
  // what must move.
  EXPECT_EQ(fillsIn(draw(pose), headphoneGray), fillsIn(draw(straight), headphoneGray));
  EXPECT_NE(clears(draw(pose)), clears(draw(straight)));
}

TEST(FigureRenderer, ClosedEyesAndAYawnAreHolesThroughTheBody) {
  Pose pose;
  pose.eyes = Eyes::closed;
  pose.yawn = true;
  const Bitmap pixels = bitmap(draw(pose), 4);
  // Takes points and converts them to pixels at the bitmap's scale of 4; the two numbers must
  // change together.
  const auto alphaAt = [&](double x, double y) { return pixels.pixel(int(x * 4), int(y * 4))[3]; };
  EXPECT_EQ(alphaAt(8.75, 15.6), 0) << "left slit";
  EXPECT_EQ(alphaAt(18.75, 15.6), 0) << "right slit";
  EXPECT_EQ(alphaAt(13.75, 18), 0) << "mouth";
  // An open eye spans y 13.75 to 16.25 and would be transparent here. The closed slit begins at
  // 13.75 + 0.55 * 2.5 = 15.125, so this point has to be solid.
  EXPECT_EQ(alphaAt(8.75, 14.3), 255) << "above the slit the body is closed";
}

TEST(FigureRenderer, EyeShapesClearTheirOwnAreas) {
  struct Case {
    Eyes eyes;
    std::vector<Rect> left;
  };
  // The happy eye is a small arch of three squares, each half a u wide: two at y 15 and one
  // between them at 13.75, centred on x = 8.75.
  const double s = 0.5 * u;
  const Case cases[] = {
      {Eyes::open, {{7.5, 13.75, u, u}}},
      {Eyes::half, {{7.5, 15, u, 0.5 * u}}},
      {Eyes::closed, {{7.5 - 0.15 * u, 13.75 + 0.55 * u, 1.3 * u, 0.4 * u}}},
      {Eyes::happy,
       {{8.75 - 1.5 * s, 15, s, s}, {8.75 - 0.5 * s, 15 - s, s, s}, {8.75 + 0.5 * s, 15, s, s}}},
      {Eyes::wide, {{7.5, 13.75 - 0.4 * u, u, 1.4 * u}}},
  };
  for (const Case& c : cases) {
    Pose pose;
    pose.eyes = c.eyes;
    const std::vector<Rect> all = clears(draw(pose));
    // Besides checking the count, this keeps the indexing below in range: the left eye's clears
    // come first, followed by the same number for the right eye.
    ASSERT_EQ(all.size(), 2 * c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_NEAR(all[i].x, c.left[i].x, 1e-9);
      EXPECT_NEAR(all[i].y, c.left[i].y, 1e-9);
      EXPECT_NEAR(all[i].width, c.left[i].width, 1e-9);
      EXPECT_NEAR(all[i].height, c.left[i].height, 1e-9);
      // Both eyes share one shape, the right one shifted by 4 u, which is 10 points or eight
      // cells.
      EXPECT_NEAR(all[i + c.left.size()].x, c.left[i].x + 4 * u, 1e-9) << "right eye";
    }
  }
}

TEST(FigureRenderer, ArmListsJoinLeftThenRight) {
  using Points = std::vector<std::pair<double, double>>;
  // Points are (x, y) in steps of u with y counted from the top of the head, so {0, 3} covers
  // columns 0-1 of rows 13-14. Pressing lowers the right arm gradually, by 0.25 and then 0.5
  // towards the hand.
  EXPECT_EQ(armCells(Arms::press(true)),
            (Points{{0, 3}, {1, 3}, {0, 4}, {1, 4}, {9, 3}, {10, 3.25}, {11, 3.5}, {12, 3.5}}));
  EXPECT_EQ(armCells(Arms::press(false)),
            (Points{{0, 3}, {1, 3}, {0, 4}, {1, 4}, {9, 3}, {10, 3}, {11, 3}, {12, 3}}));
  EXPECT_EQ(armCells(Arms::shrug()), (Points{{1, 3}, {0, 3}, {0, 2}, {9, 3}, {10, 3}, {10, 2}}));
  EXPECT_EQ(armCells(Arms::waveOut()),
            (Points{{0, 3}, {1, 3}, {0, 4}, {1, 4}, {9, 2}, {10, 2}, {11, 1}, {11, 0}}));
  EXPECT_TRUE(armCells(Arms::tucked()).empty());

  Pose pose;
  pose.arms = Arms::tucked();
  // With no arm cells, rows 13 to 16 shrink to the bare body.
  Grid expected = restPicture();
  for (int r = 13; r <= 16; ++r)
    expected[r] = "....XXXXXXXXXXXXXX................";
  EXPECT_TRUE(looksLike(draw(pose), expected));
}

TEST(FigureRenderer, TheHandCoversWhatItHolds) {
  Pose pose;
  pose.arms = Arms::press(true);
  pose.prop = Prop::button(false, false);
  const Grid picture = pictureOf(draw(pose));
  // The hand's last cell, x 12 and y 3.5, covers columns 24-25 of rows 14-15. Row 16 shows the
  // button from column 25 on, and in row 15 the hand hides that column, so the arms must be
  // painted after the prop.
  EXPECT_EQ(picture[15].substr(24, 6), "XXrrr.");
  EXPECT_EQ(picture[16].substr(24, 6), ".rrrr.");
}

TEST(FigureRenderer, BatteryChargeGrowsAndChangesColour) {
  struct Case {
    int level;
    std::string inside;
  };
  const Case cases[] = {{0, "I......II"}, {2, "Irr....II"}, {3, "IYYY...II"}, {6, "IggggggII"}};
  for (const Case& c : cases) {
    Pose pose;
    pose.prop = Prop::battery(c.level);
    const Grid picture = pictureOf(draw(pose));
    EXPECT_EQ(picture[8].substr(23, 9), "IIIIIIII.") << c.level;
    for (int r = 9; r <= 11; ++r)
      EXPECT_EQ(picture[r].substr(23, 9), c.inside) << c.level;
    EXPECT_EQ(picture[12].substr(23, 9), "IIIIIIII.") << c.level;
  }
}

TEST(FigureRenderer, BookPhases) {
  Pose pose;
  pose.prop = Prop::book(-1);
  // The closed book is eight cells wide and five high and lies over the body, so it replaces
  // characters of the resting picture.
  Grid closed = restPicture();
  for (int r = 14; r <= 18; ++r)
    closed[r].replace(7, 8, "BBBBBBBB");
  EXPECT_TRUE(looksLike(draw(pose), closed));

  // The open book has two pages; phases 1 to 3 add the turning page, 2 standing upright.
  const std::size_t pages[] = {2, 3, 3, 3, 2};
  for (int phase = 0; phase <= 4; ++phase) {
    pose.prop = Prop::book(phase);
    EXPECT_EQ(fillsIn(draw(pose), ink).size(), pages[phase]) << phase;
  }
  pose.prop = Prop::book(2);
  // The turning page is the last ink fill. Upright, it is centred on x = 13.75, the middle of the
  // body.
  const Rect upright = fillsIn(draw(pose), ink).back();
  EXPECT_NEAR(upright.x, 13.75 - 0.6, 1e-5);  // kept in single precision
  EXPECT_EQ(upright.height, 9);
}

TEST(FigureRenderer, SignsShowLettersOnlyWhenFacingFully) {
  const Color black{0, 0, 0};
  struct Case {
    bool stop;
    double squeeze;
    double boardWidth;
    Color board;
    bool inkLetters;
    bool blackLetters;
  };
  // The board is 19 points wide times the squeeze, so 0.5 gives 9.5, but at 0 an edge of 1.25
  // remains. STOP is written in ink and SLOW in black, which are different colours, so each row
  // can also rule out the other's letters.
  const Case cases[] = {{true, 0, 1.25, stopRed, false, false},
                        {true, 1, 19, stopRed, true, false},
                        {false, 1, 19, slowYellow, false, true},
                        {false, 0.5, 9.5, slowYellow, false, false}};
  for (const Case& c : cases) {
    Pose pose;
    pose.prop = Prop::sign(c.stop, c.squeeze);
    const ImageRef image = draw(pose);
    const std::vector<Rect> board = fillsIn(image, c.board);
    // The board consists of three fills and the middle one carries the full width. It stays
    // centred on x = 30 whatever the squeeze.
    ASSERT_EQ(board.size(), 3u);
    EXPECT_EQ(board[1].width, c.boardWidth);
    EXPECT_EQ(board[1].x, 30 - c.boardWidth / 2);
    EXPECT_EQ(!fillsIn(image, ink).empty(), c.inkLetters);
    EXPECT_EQ(!fillsIn(image, black).empty(), c.blackLetters);
  }
}

TEST(FigureRenderer, ZzzShowsASecondLargerLetterFromTwoOn) {
  Pose pose;
  pose.extra = Extra::z(1);
  const std::vector<Rect> one = fillsIn(draw(pose), ink);
  pose.extra = Extra::z(2);
  const std::vector<Rect> two = fillsIn(draw(pose), ink);
  // Tells the letters apart by cell height, 1 for the first and 1.25 for the second. Width would
  // not do, because neighbouring cells of a glyph row can be merged into one wider fill.
  const auto cellsOf = [](const std::vector<Rect>& rects, double size) {
    return std::count_if(rects.begin(), rects.end(),
                         [size](const Rect& r) { return r.height == size; });
  };
  EXPECT_GT(cellsOf(one, 1), 0);
  EXPECT_EQ(cellsOf(one, 1.25), 0);
  EXPECT_EQ(cellsOf(two, 1), cellsOf(one, 1));
  // Both letters use the same glyph, so the larger one must add as many fills as the smaller.
  EXPECT_EQ(cellsOf(two, 1.25), cellsOf(one, 1));
}

TEST(FigureRenderer, FillsAreSmoothUntilTheFirstGlyph) {
  Pose pose;
  pose.prop = Prop::box();
  std::vector<Smoothing> smoothing;
  const ImageRef box = draw(pose);
  for (const Image::Op& op : box->ops()) {
    if (const auto* f = std::get_if<Image::Fill>(&op)) smoothing.push_back(f->smoothing);
    if (const auto* c = std::get_if<Image::Clear>(&op)) smoothing.push_back(c->smoothing);
  }
  // Body, four legs, two eyes and three box fills come before the arrow glyph.
  ASSERT_GT(smoothing.size(), 10u);
  EXPECT_TRUE(std::all_of(smoothing.begin(), smoothing.begin() + 10,
                          [](Smoothing s) { return s == Smoothing::standard; }));
  // The arms are painted after the prop, so they lose their smoothing here too.
  EXPECT_TRUE(std::all_of(smoothing.begin() + 10, smoothing.end(),
                          [](Smoothing s) { return s == Smoothing::off; }));
  // Without a glyph nothing switches smoothing off, so the whole resting figure, arms included,
  // stays smooth.
  const ImageRef rest = draw(Pose{});
  for (const Image::Op& op : rest->ops()) {
    EXPECT_EQ(std::get_if<Image::Fill>(&op) ? std::get<Image::Fill>(op).smoothing
                                            : std::get<Image::Clear>(op).smoothing,
              Smoothing::standard);
  }
}

// Whole pictures of poses that combine several parts, kept as reviewed golden files.
TEST(FigureRenderer, GoldenPoses) {
  struct Case {
    const char* name;
    Pose pose;
  };
  // Builds each pose from the defaults, so an entry lists just the fields that differ.
  const auto with = [](auto change) {
    Pose pose;
    change(pose);
    return pose;
  };
  const Case cases[] = {
      {"pose-hardhat-wave", with([](Pose& p) {
         p.hardHat = true;
         p.arms = Arms::waveUp();
       })},
      {"pose-up-happy-bang", with([](Pose& p) {
         p.arms = Arms::up();
         p.eyes = Eyes::happy;
         p.extra = Extra::bang();
       })},
      {"pose-shrug-question", with([](Pose& p) {
         p.arms = Arms::shrug();
         p.extra = Extra::question(2);
       })},
      {"pose-box-sweat", with([](Pose& p) {
         p.prop = Prop::box();
         p.extra = Extra::sweat();
       })},
      {"pose-candle-note", with([](Pose& p) {
         p.prop = Prop::candle(1);
         p.extra = Extra::note(1);
       })},
      {"pose-sign-stop", with([](Pose& p) {
         p.prop = Prop::sign(true, 1);
         p.arms = Arms::waveOut();
       })},
      {"pose-press-glow-spark", with([](Pose& p) {
         p.arms = Arms::press(true);
         p.prop = Prop::button(true, true);
         p.extra = Extra::spark(3);
       })},
      {"pose-poof-lift", with([](Pose& p) {
         p.lift = 2.5;
         p.step = 1;
         p.extra = Extra::poof();
       })},
  };
  // The name selects the golden picture, so renaming a case means renaming its file as well.
  for (const Case& c : cases)
    EXPECT_TRUE(matchesGolden(draw(c.pose), c.name));
}

}  // namespace
}  // namespace pimsel
