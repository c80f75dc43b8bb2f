/*
 * Turns poses and Grids into timed frames.
 */
#include "clips/FrameMakers.h"

#include "render/FigureRenderer.h"
#include "render/GridImage.h"
#include "render/Outfit.h"

namespace pimsel {

Frame f(const Pose& pose, double secs) {
  return {draw(pose), secs};
}

Frame gf(const Grid& grid, double secs) {
  return {draw(grid), secs};
}

// Registers the very image the frame carries; drawing again would register a different one.
Frame lf(const Grid& grid, double secs) {
  Frame frame = gf(grid, secs);
  registerHeadOverride(frame.image, lyingHead());
  return frame;
}

}  // namespace pimsel
