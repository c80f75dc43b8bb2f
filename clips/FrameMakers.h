#pragma once

#include "clips/Clip.h"
#include "render/Grid.h"
#include "render/Pose.h"

namespace pimsel {

// The frame makers every clip is built from. Each call draws a new image, so two frames made
// by two calls never share an image even when they look alike.

// The figure in `pose`, shown for `secs`.
Frame f(const Pose& pose, double secs);

// A whole-canvas Grid scene, shown for `secs`.
Frame gf(const Grid& grid, double secs);

// A Grid scene with the figure lying on its side. The head finder cannot see a lying head,
// so the new image is registered with the fixed lying head for hats and headphones.
Frame lf(const Grid& grid, double secs);

}  // namespace pimsel
