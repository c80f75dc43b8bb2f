/*
 * Pins down how the official sequence is sliced at a frame number and how a slice turns into a
 * timed clip. The slice tests check entry counts, tick totals and both end entries, so a moved cut
 * shows up even if the total stays the same. The clip tests then map entries onto blank images
 * that differ in identity alone, which shows that an entry's frame number is its index into the
 * image list.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <span>
#include <vector>

#include "clips/OfficialSequence.h"

namespace pimsel {
namespace {

int totalTicks(std::span<const SequenceEntry> entries) {
  return std::accumulate(entries.begin(), entries.end(), 0,
                         [](int sum, const SequenceEntry& e) { return sum + e.ticks; });
}

// Twenty distinct stand-ins for the official images, so clips can be checked by identity.
std::vector<ImageRef> stubImages() {
  std::vector<ImageRef> images;
  for (int i = 0; i < 20; ++i)
    images.push_back(Image::make({}));
  return images;
}

TEST(OfficialSequence, CutBeforeTheTypingFramesTakesOutTheLaptop) {
  const auto laptopOut = sequenceBefore(10);
  ASSERT_EQ(laptopOut.size(), 12u);
  EXPECT_EQ(totalTicks(laptopOut), 17);
  EXPECT_EQ(laptopOut.front(), (SequenceEntry{0, 4}));
  EXPECT_EQ(laptopOut.back(), (SequenceEntry{9, 1}));
}

TEST(OfficialSequence, CutFromTheFoldingLidPutsTheLaptopAway) {
  const auto laptopAway = sequenceFrom(13);
  ASSERT_EQ(laptopAway.size(), 8u);
  EXPECT_EQ(totalTicks(laptopAway), 10);
  EXPECT_EQ(laptopAway.front(), (SequenceEntry{13, 1}));
  EXPECT_EQ(laptopAway.back(), (SequenceEntry{0, 2}));
  // Equal end pointers show that the slice is a view into officialSequence itself, reaching to its
  // very end, and not a copy.
  EXPECT_EQ(laptopAway.data() + laptopAway.size(),
            officialSequence.data() + officialSequence.size());
}

TEST(OfficialSequence, CutsAtAFrameThatNeverShowsKeepEverythingBeforeAndNothingAfter) {
  EXPECT_EQ(sequenceBefore(20).size(), officialSequence.size());
  EXPECT_TRUE(sequenceFrom(20).empty());
}

TEST(OfficialClip, ShowsTheNumberedImageForItsTicks) {
  const std::vector<ImageRef> images = stubImages();
  const Clip clip = officialClip(officialSequence, images);
  ASSERT_EQ(clip.size(), officialSequence.size());
  for (std::size_t i = 0; i < clip.size(); ++i) {
    EXPECT_EQ(clip[i].image, images[std::size_t(officialSequence[i].frame)]) << "entry " << i;
    // A tick is a twelfth of a second, so the opening entry of 4 ticks lasts 1/3 s.
    EXPECT_DOUBLE_EQ(clip[i].secs, officialSequence[i].ticks / 12.0) << "entry " << i;
  }
  EXPECT_NEAR(totalSeconds(officialClip(sequenceBefore(10), images)), 17.0 / 12, 1e-12);
}

TEST(OfficialClip, OfAnEmptySliceIsEmpty) {
  EXPECT_TRUE(officialClip({}, stubImages()).empty());
  // The sequence opens with frame 0, so a cut before that frame leaves nothing.
  EXPECT_TRUE(officialClip(sequenceBefore(0), stubImages()).empty());
}

}  // namespace
}  // namespace pimsel
