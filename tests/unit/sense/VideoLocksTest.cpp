/*
 * Checks how idle locks are sorted into those that mean a video is playing. A word test judges the
 * reason text alone; the filter over whole locks also weighs the display flag, the holder and the
 * process, and returns the ids that remain.
 */
#include "sense/VideoLocks.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace pimsel {
namespace {

TEST(VideoLocks, AReasonSuggestsVideoByAnyOfSixWordsInAnyCapitals) {
  struct Case {
    const char* reason;
    bool video;
  };
  for (const Case& c : {
           Case{"Playing video", true},
           Case{"Video Wake Lock", true},
           Case{"Playing some media.", true},
           Case{"PLAYBACK", true},
           Case{"Now playing", true},
           Case{"movie night", true},
           Case{"mpv", true},
           Case{"Copying files", false},
           Case{"Presenting", false},
           Case{"", false},
       }) {
    EXPECT_EQ(reasonSuggestsVideo(c.reason), c.video) << '"' << c.reason << '"';
  }
}

TEST(VideoLocks, OnlyDisplayLocksForVideoCountAndMoonlightNever) {
  auto lock = [](std::int64_t id, bool display, const char* reason, const char* holder,
                 const char* process = "") {
    return IdleInhibitor{id, display, reason, holder, process};
  };
  const std::vector<IdleInhibitor> inhibitors = {
      lock(1, true, "Playing video", "firefox"),
      // Holds off suspend only: no display lock, whatever its reason.
      lock(2, false, "Playing video", "firefox"),
      lock(3, true, "Downloading", "vlc"),
      lock(4, true, "Playing video", "MoonLight"),
      lock(5, true, "Streaming media", "My SDL application", "moonlight-qt"),
      lock(-6, true, "Movie", "totem"),
      lock(1, true, "media", "chromium"),
  };
  // Lock 3 falls by its reason, 4 by its holder despite the capitals, and 5 by its process
  // although its holder looks harmless. The two locks with id 1 merge in the set, and a negative
  // id is as valid as any.
  EXPECT_EQ(videoLockIds(inhibitors), (std::set<std::int64_t>{-6, 1}));
  EXPECT_TRUE(videoLockIds({}).empty());
}

}  // namespace
}  // namespace pimsel
