/*
 * Compares a clip frame by frame with a list of expected poses or grids, drawing each expected
 * frame afresh and matching pictures, not image identity. The template does the work. The two
 * wrappers fix its type so that tests can pass braced lists, from which it could not be deduced.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "SamePicture.h"
#include "clips/Clip.h"
#include "render/FigureRenderer.h"
#include "render/Grid.h"
#include "render/GridImage.h"
#include "render/Pose.h"

namespace pimsel::testing {

// What one frame of a clip should show, and for how long.
struct PoseFrame {
  Pose pose;
  double secs = 0;
};

struct GridFrame {
  Grid grid;
  double secs = 0;
};

template <typename Expected>
::testing::AssertionResult drawsFrames(const Clip& clip, const std::vector<Expected>& expected) {
  // Must come before the loop, which indexes both lists by the clip's size.
  if (clip.size() != expected.size()) {
    return ::testing::AssertionFailure() << clip.size() << " frames, expected " << expected.size();
  }
  for (std::size_t i = 0; i < clip.size(); ++i) {
    if (std::abs(clip[i].secs - expected[i].secs) > 1e-9) {
      return ::testing::AssertionFailure()
             << "frame " << i << " lasts " << clip[i].secs << " s, expected " << expected[i].secs;
    }
    ::testing::AssertionResult same = [&] {
      // The branch not taken is discarded at compile time; a plain if would not compile, since
      // PoseFrame has no grid and GridFrame no pose.
      if constexpr (std::is_same_v<Expected, PoseFrame>)
        return samePicture(clip[i].image, draw(expected[i].pose));
      else
        return samePicture(clip[i].image, draw(expected[i].grid));
    }();
    if (!same) return ::testing::AssertionFailure() << "frame " << i << ": " << same.message();
  }
  return ::testing::AssertionSuccess();
}

// The clip shows these poses, in order, for these times.
inline ::testing::AssertionResult drawsPoses(const Clip& clip,
                                             const std::vector<PoseFrame>& expected) {
  return drawsFrames(clip, expected);
}

// The clip shows these Grid scenes, in order, for these times.
inline ::testing::AssertionResult drawsGrids(const Clip& clip,
                                             const std::vector<GridFrame>& expected) {
  return drawsFrames(clip, expected);
}

// Changes its own copy, so the caller's pose keeps its lift.
inline Pose withLift(Pose pose, double lift) {
  pose.lift = lift;
  return pose;
}

}  // namespace pimsel::testing
