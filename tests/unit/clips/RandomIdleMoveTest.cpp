/*
 * Feeds chosen numbers to the weighted choice of an idle move and compares the result with the
 * clip stored in the library. The cases sit on the first and last draw of each weight range, where
 * an error of one would pick the neighbour.
 */
#include <gtest/gtest.h>

#include <string>

#include "clips/ClipLibrary.h"
#include "clips/RandomIdleMove.h"
#include "tests/support/ScriptedRandom.h"

namespace pimsel {
namespace {

const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// Images are compared by identity, so a clip drawn anew would differ even with equal pixels.
bool sameClip(const Clip& a, const Clip& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].image != b[i].image || a[i].secs != b[i].secs) return false;
  return true;
}

TEST(RandomIdleMove, PicksByWeightAtEveryBoundary) {
  struct Case {
    bool night;
    std::uint32_t draw;
    std::string name;
    Clip ClipLibrary::*clip;
  };
  // Each weight is the length of its range: blink 26, doubleBlink 10, lookAround 16, think 12 and
  // stretch 8, together 72. Yawn comes last with 3 by day and 40 at night, so the lower ranges
  // stay put.
  const Case cases[] = {
      {false, 0, "blink", &ClipLibrary::blink},
      {false, 25, "blink", &ClipLibrary::blink},
      {false, 26, "doubleBlink", &ClipLibrary::doubleBlink},
      {false, 35, "doubleBlink", &ClipLibrary::doubleBlink},
      {false, 36, "lookAround", &ClipLibrary::lookAround},
      {false, 51, "lookAround", &ClipLibrary::lookAround},
      {false, 52, "think", &ClipLibrary::think},
      {false, 63, "think", &ClipLibrary::think},
      {false, 64, "stretch", &ClipLibrary::stretch},
      {false, 71, "stretch", &ClipLibrary::stretch},
      {false, 72, "yawn", &ClipLibrary::yawn},
      {false, 74, "yawn", &ClipLibrary::yawn},
      {true, 71, "stretch", &ClipLibrary::stretch},
      {true, 72, "yawn", &ClipLibrary::yawn},
      {true, 111, "yawn", &ClipLibrary::yawn},
  };
  for (const Case& c : cases) {
    testing::ScriptedRandom random;
    random.willDraw(c.draw);
    const Clip picked = randomIdleMove(library(), c.night, random);
    EXPECT_TRUE(sameClip(picked, library().*c.clip))
        << (c.night ? "night" : "day") << " draw " << c.draw << " should give " << c.name;
    // The bound is exclusive: 75 allows draws 0 to 74.
    EXPECT_EQ(random.lastUpperBound, c.night ? 112u : 75u);
    EXPECT_TRUE(random.exhausted());
  }
}

}  // namespace
}  // namespace pimsel
