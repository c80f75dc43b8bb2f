#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "render/Outfit.h"
#include "tests/support/AppFixture.h"
#include "tests/support/SeededRandom.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using testing::pictureOf;
using testing::sameText;
using testing::SeededRandom;

// A surface that notes, for every picture, when it came, what it showed before dressing, the
// outfit in force and whether the clip could be cut.
class WatchingSurface : public Surface {
 public:
  void show(const ImageRef& frame) override { onShow(frame); }
  void setPressHandler(std::function<void()>) override {}
  std::function<void(const ImageRef&)> onShow;
};

struct Shown {
  double at;
  ImageRef undressed;
  ImageRef dressed;
  std::optional<Look> look;
  bool interruptible;
};

// One reel segment as seen on screen: its frames without the resting picture at its end.
struct SegmentSeen {
  Look look;
  std::vector<const Shown*> frames;
};

const Look plain{std::nullopt, false, 0};
const Look headphones{std::nullopt, true, 0};
const Look nightcap{Hat::nightcap, false, 0};
const Look party{Hat::party, false, 0};
Look red(int level) {
  return Look{std::nullopt, false, level};
}

class DemoReelTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate = std::make_unique<AppDelegate>(
        clips(), PlatformServices{time, time, seeded, watcher, events, accessibility, assistant,
                                  idle, probes, background});
    delegate->button = &watcher;
    watcher.onShow = [this](const ImageRef& frame) {
      shown.push_back(
          {time.now(), delegate->lastShown, frame, delegate->forcedLook, delegate->interruptible});
    };
    time.setLocalTime({2025, 6, 15, 14, 0, 0});
  }

  // Runs the reel to its end, with `during` called once two seconds in.
  void playReel(bool allVariants, const std::function<void()>& during = {}) {
    delegate->playDemo(allVariants);
    time.advance(2);
    if (during) during();
    while (delegate->forcedLook) {
      const std::optional<double> due = time.nextDueIn();
      ASSERT_TRUE(due) << "the reel stopped without handing over";
      time.advance(*due);
    }
  }

  // Dressed pictures are compared by what they show: the outfit cache may have been emptied
  // (it is bounded in bytes) since the frame was dressed, so a second dressing is a new object.
  // Cuts the pictures shown under a forced outfit into segments. A segment ends with the
  // resting picture, which the next segment's first frame replaces at the same instant.
  std::vector<SegmentSeen> segments() const {
    std::vector<SegmentSeen> result;
    bool open = false;
    for (std::size_t i = 0; i < shown.size() && shown[i].look; ++i) {
      const Shown& s = shown[i];
      if (!open) result.push_back({*s.look, {}});
      open = true;
      EXPECT_EQ(*s.look, result.back().look)
          << "the outfit changed inside segment " << result.size() - 1;
      const bool last = i + 1 < shown.size() && shown[i + 1].at == s.at;
      if (last) {
        EXPECT_EQ(s.undressed, clips().restImage);
        EXPECT_TRUE(sameText(pictureOf(dress(clips().restImage, result.back().look)),
                             pictureOf(s.dressed)));
        open = false;
      } else {
        result.back().frames.push_back(&s);
      }
    }
    return result;
  }

  static std::vector<ImageRef> images(const Clip& clip) {
    std::vector<ImageRef> result;
    for (const Frame& frame : clip)
      result.push_back(frame.image);
    return result;
  }
  static std::vector<ImageRef> undressed(const SegmentSeen& segment) {
    std::vector<ImageRef> result;
    for (const Shown* s : segment.frames)
      result.push_back(s->undressed);
    return result;
  }

  Clip pause() const { return {{clips().restImage, 1.0}}; }

  // The demo clips that hold no generated part, by their place in the reel.
  std::vector<std::pair<int, Clip>> constantDemoClips() const {
    const ClipLibrary& c = clips();
    return {
        {0, c.wave},
        {1, c.laptopOut + c.typingChunk + c.laptopAway},
        {3, c.surfIn + c.surfChunk + c.surfOut},
        {4, c.buttonIn + c.buttonChunk + c.passedHop + c.buttonChunk + c.failedShrug + c.buttonOut},
        {6, c.alert},
        {7, c.questionAlert},
        {9, c.phoneIn + c.phoneChunk + c.phoneChunk + c.phoneOut},
        {11, c.boxIn + c.boxChunk + c.boxOut},
        {12, c.musicBob},
        {14, c.birthdayParty},
        {15, c.slowSign},
        {16, c.stopSign},
        {17, c.resetParty},
        {18, c.blink},
        {19, c.doubleBlink},
        {20, c.lookAround},
        {21, c.think},
        {22, c.stretch},
        {23, c.cheer},
        {24, c.curlUp + c.curledSnooze + c.wake}};
  }

  SeededRandom seeded{20250615};
  WatchingSurface watcher;
  std::vector<Shown> shown;
};

TEST_F(DemoReelTest, PlainReelShowsTheDemoClipsThenTheSixShowcaseOutfits) {
  playReel(false);
  const std::vector<SegmentSeen> seen = segments();
  ASSERT_EQ(seen.size(), 31u);

  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(seen[i].look, plain) << "segment " << i;
  const std::vector<Look> showcase{headphones, nightcap, red(1), red(2), red(3), party};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(seen[25 + i].look, showcase[i]) << "showcase " << i;

  for (const auto& [index, clip] : constantDemoClips())
    EXPECT_EQ(undressed(seen[index]), images(clip + pause())) << "segment " << index;

  const ClipLibrary& c = clips();
  EXPECT_EQ(undressed(seen[25]),
            images(c.musicBob + c.laptopOut + c.typingChunk + c.laptopAway + pause()));
  // The two slow tints run on without the pause.
  EXPECT_EQ(undressed(seen[27]), images(c.typing * 4));
  EXPECT_EQ(undressed(seen[28]), images(c.typing * 4));
  EXPECT_EQ(undressed(seen[29]), images(c.typingChunk + pause()));
  EXPECT_EQ(undressed(seen[30]), images(c.birthdayParty + c.lookAround + pause()));

  // Every frame wears its segment's outfit.
  for (const SegmentSeen& segment : seen)
    for (const Shown* s : segment.frames)
      ASSERT_TRUE(sameText(pictureOf(dress(s->undressed, segment.look)), pictureOf(s->dressed)));
}

TEST_F(DemoReelTest, GeneratedScenesAreFramedByTheirFixedClips) {
  playReel(false);
  const std::vector<SegmentSeen> seen = segments();
  ASSERT_EQ(seen.size(), 31u);
  const ClipLibrary& c = clips();

  auto startsWith = [](const std::vector<ImageRef>& all, const Clip& head) {
    const std::vector<ImageRef> want = images(head);
    return all.size() >= want.size() && std::equal(want.begin(), want.end(), all.begin());
  };
  auto endsWith = [](const std::vector<ImageRef>& all, const Clip& tail) {
    const std::vector<ImageRef> want = images(tail);
    return all.size() >= want.size() && std::equal(want.rbegin(), want.rend(), all.rbegin());
  };
  struct Framed {
    int index;
    Clip head;
    Clip tail;
  };
  for (const Framed& f :
       {Framed{2, c.readIn, c.readOut + pause()}, Framed{5, c.typingChunk, pause()},
        Framed{8, c.boomIn, c.boomOut + pause()}, Framed{10, c.chairIn, c.chairOut + pause()},
        Framed{13, {}, c.yawn + c.snooze + pause()}, Framed{26, {}, c.yawn + c.snooze + pause()}}) {
    const std::vector<ImageRef> all = undressed(seen[f.index]);
    EXPECT_TRUE(startsWith(all, f.head)) << "segment " << f.index;
    EXPECT_TRUE(endsWith(all, f.tail)) << "segment " << f.index;
  }

  // Two agent runs of 14 frames between and after the two typing loops.
  EXPECT_EQ(seen[5].frames.size(), 2 * c.typingChunk.size() + 2 * 14 + 1);
  // The television wait is fixed: the first popcorn frame after the chair stays 1.5 s.
  const std::vector<const Shown*>& tv = seen[10].frames;
  ASSERT_GT(tv.size(), c.chairIn.size() + 1);
  EXPECT_DOUBLE_EQ(tv[c.chairIn.size() + 1]->at - tv[c.chairIn.size()]->at, 1.5);
}

TEST_F(DemoReelTest, AllVariantsPlaysEachDemoClipInTheSixOutfitsBeforeTheNext) {
  playReel(true);
  const std::vector<SegmentSeen> seen = segments();
  ASSERT_EQ(seen.size(), 150u);
  const std::vector<Look> outfits{plain, headphones, nightcap,
                                  party, red(3),     Look{Hat::party, true, 2}};
  for (std::size_t clip = 0; clip < 25; ++clip) {
    const std::vector<ImageRef> first = undressed(seen[clip * 6]);
    for (std::size_t variant = 0; variant < 6; ++variant) {
      const SegmentSeen& segment = seen[clip * 6 + variant];
      EXPECT_EQ(segment.look, outfits[variant]) << "clip " << clip << " variant " << variant;
      // The same clip, generated parts included, is worn six times over.
      EXPECT_EQ(undressed(segment), first) << "clip " << clip << " variant " << variant;
      for (const Shown* s : segment.frames)
        ASSERT_TRUE(sameText(pictureOf(dress(s->undressed, segment.look)), pictureOf(s->dressed)));
    }
  }
  for (const auto& [index, clip] : constantDemoClips())
    EXPECT_EQ(undressed(seen[index * 6]), images(clip + pause())) << "clip " << index;
}

TEST_F(DemoReelTest, SignalsDuringTheReelWaitAndTheSchedulerTakesOverAfterIt) {
  playReel(false, [this] {
    delegate->signal("working");
    delegate->announce("hello", clips().wave);
    delegate->poke();
  });
  const std::vector<SegmentSeen> seen = segments();
  ASSERT_EQ(seen.size(), 31u);
  EXPECT_EQ(undressed(seen[0]), images(clips().wave + pause()));
  for (const Shown& s : shown) {
    if (!s.look) break;
    ASSERT_FALSE(s.interruptible) << "a reel picture at " << s.at << " could be cut";
  }

  // After the last segment the outfit is computed again and the scheduler has started the
  // greeting that waited in the queue.
  EXPECT_FALSE(delegate->forcedLook);
  EXPECT_TRUE(delegate->announcements.empty());
  EXPECT_TRUE(delegate->claudeWorking);
  ASSERT_FALSE(shown.back().look);
  EXPECT_EQ(shown.back().undressed, clips().wave.front().image);
}

TEST_F(DemoReelTest, DemoClipsAreBuiltAfreshOnEveryUse) {
  const std::vector<Clip> first = delegate->demoClips();
  const std::vector<Clip> second = delegate->demoClips();
  ASSERT_EQ(first.size(), 25u);
  ASSERT_EQ(second.size(), 25u);
  const std::size_t chunkStart = clips().readIn.size();
  ASSERT_GT(first[2].size(), chunkStart);
  EXPECT_NE(first[2][chunkStart].image, second[2][chunkStart].image);
  EXPECT_EQ(first[0].size(), clips().wave.size());
}

}  // namespace
}  // namespace pimsel
