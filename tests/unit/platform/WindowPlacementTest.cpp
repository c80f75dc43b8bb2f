/*
 * Checks where the pet's window opens and how its place is remembered. Without a remembered place
 * it goes to the top right corner of the primary monitor, inside the work area; with one, it
 * returns to the same spot on the named monitor, if that is still there. A place is stored
 * relative to its monitor, so the tests go both ways: from window to place, through the text
 * format, and back to a window position.
 */
#include "platform/linux/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimsel {
namespace {

// The pet's window at the standard scale.
constexpr int width = 136;
constexpr int height = 92;
// The expected corners follow this value, except in tooSmallForTheMargin. There 150 - 136 leaves
// 14 pixels across and 100 - 92 leaves 8 down, so {0, 8} holds only while the margin is at least
// 14.
constexpr int margin = windowCornerMargin;

struct PlaceCase {
  const char* name;
  std::vector<Monitor> monitors;
  // One rectangle for the whole desktop, not one per monitor; nullopt when none is known.
  std::optional<ScreenRect> workArea;
  // Its x and y count from the top left corner of the named monitor.
  std::optional<RememberedPlace> remembered;
  // The window's top left corner in desktop coordinates.
  ScreenPoint expected;
};

class WindowPlaceCases : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlaceCases, ChoosesTheCorner) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(chooseWindowPlace(c.monitors, c.workArea, width, height, c.remembered), c.expected);
}

// Layouts, drawn left to right; "*" marks the primary monitor.
const Monitor laptop{"eDP-1", {0, 0, 1920, 1080}, true};
// The corner comes from the part of the work area on the primary monitor; if they do not meet, the
// monitor alone counts. A remembered place is added to its monitor's origin: 1920 + 100 = 2020. It
// is held within the monitor: 2400 is cut to 1280 - 136 = 1144, so x is 3064, and 1300 to 720 - 92
// = 628. The work area does not limit it, so y = 0 over the panel stays. The row names become test
// names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WindowPlaceCases,
    ::testing::Values(
        // [ *1280x800 ], no window manager
        PlaceCase{"oneScreenNoWorkArea",
                  {{"screen", {0, 0, 1280, 800}, true}},
                  std::nullopt,
                  std::nullopt,
                  {1280 - width - margin, margin}},
        // [ *1920x1080 ][ 2560x1440 ]
        PlaceCase{"primaryOnTheLeft",
                  {laptop, {"DP-1", {1920, 0, 2560, 1440}, false}},
                  ScreenRect{0, 0, 4480, 1440},
                  std::nullopt,
                  {1920 - width - margin, margin}},
        // [ 2560x1440 ][ *1920x1080, lower ]
        PlaceCase{"primaryOnTheRightAndLower",
                  {{"DP-1", {0, 0, 2560, 1440}, false}, {"eDP-1", {2560, 360, 1920, 1080}, true}},
                  std::nullopt,
                  std::nullopt,
                  {4480 - width - margin, 360 + margin}},
        // A 32-pixel panel along the top of the whole desktop.
        PlaceCase{"topPanel",
                  {{"DP-1", {0, 0, 2560, 1440}, false}, {"eDP-1", {2560, 0, 1920, 1080}, true}},
                  ScreenRect{0, 32, 4480, 1408},
                  std::nullopt,
                  {4480 - width - margin, 32 + margin}},
        // A dock along the right edge of the primary monitor.
        PlaceCase{"rightDock",
                  {laptop},
                  ScreenRect{0, 0, 1856, 1080},
                  std::nullopt,
                  {1856 - width - margin, margin}},
        // A work area that lies elsewhere (stale, or from a confused window manager).
        PlaceCase{"workAreaMissesThePrimary",
                  {laptop, {"DP-1", {1920, 0, 1920, 1080}, false}},
                  ScreenRect{1920, 0, 1920, 1080},
                  std::nullopt,
                  {1920 - width - margin, margin}},
        PlaceCase{"noPrimaryTakesTheFirst",
                  {{"DP-1", {0, 0, 1024, 768}, false}, {"DP-2", {1024, 0, 1920, 1080}, false}},
                  std::nullopt,
                  std::nullopt,
                  {1024 - width - margin, margin}},
        PlaceCase{"tooSmallForTheMargin",
                  {{"tiny", {0, 0, 150, 100}, true}},
                  std::nullopt,
                  std::nullopt,
                  {0, 8}},
        PlaceCase{"rememberedOnTheOtherMonitor",
                  {laptop, {"DP-1", {1920, 0, 2560, 1440}, false}},
                  std::nullopt,
                  RememberedPlace{"DP-1", 100, 200},
                  {2020, 200}},
        // The other monitor now stands left of the laptop: the pet goes with it.
        PlaceCase{"rememberedMonitorMoved",
                  {{"eDP-1", {2560, 0, 1920, 1080}, true}, {"DP-1", {0, 0, 2560, 1440}, false}},
                  std::nullopt,
                  RememberedPlace{"DP-1", 100, 200},
                  {100, 200}},
        // Unplugged: back to the primary's corner.
        PlaceCase{"rememberedMonitorGone",
                  {laptop},
                  ScreenRect{0, 32, 1920, 1048},
                  RememberedPlace{"DP-1", 100, 200},
                  {1920 - width - margin, 32 + margin}},
        // The monitor is back at a lower resolution: the pet stays wholly on it.
        PlaceCase{"rememberedBeyondASmallerMonitor",
                  {laptop, {"DP-1", {1920, 0, 1280, 720}, false}},
                  std::nullopt,
                  RememberedPlace{"DP-1", 2400, 1300},
                  {1920 + 1280 - width, 720 - height}},
        PlaceCase{"rememberedOverThePanelIsKept",
                  {laptop},
                  ScreenRect{0, 32, 1920, 1048},
                  RememberedPlace{"eDP-1", 500, 0},
                  {500, 0}}),
    [](const ::testing::TestParamInfo<PlaceCase>& param) { return std::string(param.param.name); });

// The centre picks the monitor: 1900 + 136 / 2 = 1968 lies past 1920, so DP-1 is taken and x
// becomes 1900 - 1920 = -20. In the gap case the centre is at y = 1040 + 46 = 1086, below the
// laptop's 1080 rows, yet the laptop is still chosen.
TEST(WindowPlacement, RemembersThePlaceOnTheMonitorUnderTheWindowsCentre) {
  const std::vector<Monitor> monitors{laptop, {"DP-1", {1920, 0, 2560, 1440}, false}};
  // Mostly on DP-1, straddling the edge.
  EXPECT_EQ(placeToRemember(monitors, {1900, 50, width, height}),
            (RememberedPlace{"DP-1", -20, 50}));
  EXPECT_EQ(placeToRemember(monitors, {100, 50, width, height}),
            (RememberedPlace{"eDP-1", 100, 50}));
  // The centre below the laptop's bottom edge, in the gap beside the taller monitor.
  EXPECT_EQ(placeToRemember(monitors, {300, 1040, width, height}),
            (RememberedPlace{"eDP-1", 300, 1040}));
  // The window ends at x = -364 and y = -408, clear of both monitors, so there is nothing to
  // remember.
  EXPECT_EQ(placeToRemember(monitors, {-500, -500, width, height}), std::nullopt);
}

TEST(WindowPlacement, ARememberedPlaceComesBackWhereItWasLeft) {
  const std::vector<Monitor> monitors{{"DP-1", {0, 0, 2560, 1440}, false},
                                      {"eDP-1", {2560, 360, 1920, 1080}, true}};
  // One window for each monitor. The second is stored as 3000 - 2560 = 440 and 400 - 360 = 40, so
  // an origin left out in either direction would show.
  for (const ScreenRect window :
       {ScreenRect{40, 700, width, height}, ScreenRect{3000, 400, width, height}}) {
    const auto place = placeToRemember(monitors, window);
    // Must stop the test here, since the next line dereferences the place.
    ASSERT_TRUE(place);
    const auto read = parseRememberedPlace(formatRememberedPlace(*place));
    EXPECT_EQ(read, place);
    // The same monitors are passed as when the place was taken; nothing is cut because both
    // windows lie wholly on their monitor.
    EXPECT_EQ(chooseWindowPlace(monitors, std::nullopt, width, height, read),
              (ScreenPoint{window.x, window.y}));
  }
}

// The format is three lines in a fixed order, each closed by a newline, and both numbers may be
// negative.
TEST(WindowPlacement, OnlyAWellFormedFileIsAPlace) {
  EXPECT_EQ(parseRememberedPlace("monitor HDMI-1\nx -20\ny 300\n"),
            (RememberedPlace{"HDMI-1", -20, 300}));
  // An empty monitor name is still well formed.
  EXPECT_EQ(parseRememberedPlace("monitor \nx 0\ny 0\n"), (RememberedPlace{"", 0, 0}));
  // One slip is enough to refuse the whole text: a line missing, swapped or added, no final
  // newline, a space after a number, CRLF line ends. 99999999 would fit an int, so it is refused
  // by a range limit and not by overflow. The last literal is split because the hex escape would
  // otherwise take in the E of "ELF".
  for (const char* bad :
       {"", "monitor HDMI-1\nx 1\n", "monitor HDMI-1\nx 1\ny 2", "monitor HDMI-1\ny 2\nx 1\n",
        "monitor HDMI-1\nx 1\ny 2\nz 3\n", "monitor HDMI-1\nx 1.5\ny 2\n",
        "monitor HDMI-1\nx 1 \ny 2\n", "monitor HDMI-1\r\nx 1\r\ny 2\r\n",
        "monitor HDMI-1\nx 99999999\ny 2\n", "monitor HDMI-1\nx \ny 2\n",
        "\x7f"
        "ELF\x02\x01"}) {
    EXPECT_EQ(parseRememberedPlace(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace pimsel
