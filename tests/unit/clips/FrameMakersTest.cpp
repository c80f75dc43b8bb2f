#include <gtest/gtest.h>

#include "SamePicture.h"
#include "clips/FrameMakers.h"
#include "render/FigureRenderer.h"
#include "render/Glyphs.h"
#include "render/GridImage.h"
#include "render/Outfit.h"
#include "render/SceneGrids.h"

namespace pimsel {
namespace {

using testing::samePicture;

TEST(FrameMakers, EveryCallDrawsANewImage) {
  const Pose waving{.arms = Arms::waveUp()};
  const Frame first = f(waving, 0.16);
  const Frame second = f(waving, 0.2);
  EXPECT_NE(first.image, second.image);
  EXPECT_TRUE(samePicture(first.image, draw(waving)));
  EXPECT_DOUBLE_EQ(second.secs, 0.2);

  const Frame scene = gf(frontGuy(), 0.3);
  EXPECT_NE(scene.image, gf(frontGuy(), 0.3).image);
  EXPECT_TRUE(samePicture(scene.image, draw(frontGuy())));
  EXPECT_DOUBLE_EQ(scene.secs, 0.3);
}

// A lying figure has no row of eight body cells, so only the registered head can place a hat.
TEST(FrameMakers, LyingFramesWearHatsOnTheLyingHead) {
  Grid lying = blankGrid();
  fill(lying, {16, 19}, {6, 12}, 'X');
  fill(lying, {16, 19}, {14, 20}, 'X');

  const Frame standIn = gf(lying, 1);
  EXPECT_EQ(dress(standIn.image, Look{.hat = Hat::party}), standIn.image);

  const Frame frame = lf(lying, 1);
  EXPECT_TRUE(samePicture(frame.image, standIn.image));
  Grid hatted = lying;
  // On the lying head the party hat covers rows 6 to 11, columns 19 to 23.
  stamp(hatted, glyphPartyHat(), 6, 19);
  EXPECT_TRUE(samePicture(dress(frame.image, Look{.hat = Hat::party}), draw(hatted)));
}

}  // namespace
}  // namespace pimsel
