#pragma once

#include "render/Image.h"
#include "render/Pose.h"

namespace pimsel {

// A new image of the figure in `pose`.
ImageRef draw(const Pose& pose);

}  // namespace pimsel
