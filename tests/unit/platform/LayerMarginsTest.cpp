#include "platform/linux/LayerMargins.h"

#include <gtest/gtest.h>

#include <optional>

namespace pimsel {
namespace {

constexpr int corner = windowCornerMargin;

TEST(LayerMargins, RemembersOnlyItsOwnPlace) {
  EXPECT_EQ(layerMarginsFrom(std::nullopt), (LayerMargins{corner, corner}));
  // A window's place on an X monitor means nothing to the layer surface, and back.
  EXPECT_EQ(layerMarginsFrom(RememberedPlace{"HDMI-1", 300, 40}), (LayerMargins{corner, corner}));
  EXPECT_EQ(layerMarginsFrom(rememberedPlaceOf({120, 7})), (LayerMargins{120, 7}));
  EXPECT_EQ(layerMarginsFrom(RememberedPlace{layerPlaceMonitor, -5, -9}), (LayerMargins{0, 0}));
  // Through the file's own format and back.
  EXPECT_EQ(parseRememberedPlace(formatRememberedPlace(rememberedPlaceOf({120, 7}))),
            rememberedPlaceOf({120, 7}));
}

struct DragCase {
  const char* name;
  LayerMargins start;
  int dx;
  int dy;
  std::optional<ScreenPoint> limit;
  LayerMargins expected;
};

class LayerDragCases : public ::testing::TestWithParam<DragCase> {};

TEST_P(LayerDragCases, FollowsThePointerWithinTheOutput) {
  const DragCase& c = GetParam();
  EXPECT_EQ(dragMargins(c.start, c.dx, c.dy, c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    LayerMargins, LayerDragCases,
    ::testing::Values(
        // Left and down: further from the right edge, further from the top.
        DragCase{"leftAndDown", {32, 32}, -60, 50, std::nullopt, {92, 82}},
        DragCase{"rightAndUpStopAtTheEdges", {32, 32}, 100, -100, std::nullopt, {0, 0}},
        DragCase{"farLeftStopsAtTheOutputsLeftEdge",
                 {32, 32},
                 -5000,
                 5000,
                 ScreenPoint{1144, 708},
                 {1144, 708}},
        DragCase{"unknownOutputHasNoFarLimit", {32, 32}, -5000, 0, std::nullopt, {5032, 32}},
        DragCase{"outputSmallerThanThePet", {0, 0}, -10, 10, ScreenPoint{-20, -20}, {0, 0}}),
    [](const ::testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pimsel
