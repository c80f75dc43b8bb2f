#pragma once

#include "render/Pose.h"

namespace pimsel {

// Poses that several clips share.

// Standing, facing front, arms down, eyes open: the picture between clips.
inline constexpr Pose rest{};

// Curled into a ball on the floor, asleep.
inline constexpr Pose curledUp{.lift = -3, .arms = Arms::tucked(), .eyes = Eyes::closed};

}  // namespace pimsel
