#include <gtest/gtest.h>

#include <set>

#include "clips/Clip.h"
#include "clips/ClipLibrary.h"
#include "clips/OfficialSequence.h"

namespace pimsel {
namespace {

// A loop built by repeating a clip must not draw anything new: the typing loop is twelve
// rounds over the same three official images.
TEST(Clip, RepeatsReuseTheSameImages) {
  const ClipLibrary library = buildClipLibrary();
  const std::vector<ImageRef>& official = library.officialImages;
  const Clip typing{{official[10], tick}, {official[11], tick}, {official[12], tick}};

  const Clip chunk = typing * 12;
  ASSERT_EQ(chunk.size(), 36u);
  EXPECT_NEAR(totalSeconds(chunk), 3.0, 1e-12);
  std::set<ImageRef> images;
  for (const Frame& frame : chunk)
    images.insert(frame.image);
  EXPECT_EQ(images, (std::set<ImageRef>{official[10], official[11], official[12]}));
  EXPECT_EQ(chunk[33].image, official[10]);
}

}  // namespace
}  // namespace pimsel
