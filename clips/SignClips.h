#pragma once

#include "clips/Clip.h"
#include "render/Pose.h"

namespace pimsel {

// The road worker's sign near a usage limit: the pet pops up from below the item holding it,
// bobs it and ducks away again.

// In a hard hat, holding out the "SLOW" side at full width.
Pose slowPose();

// In a hard hat, eyes wide, holding out the "STOP" side at full width.
Pose stopPose();

// Four frames rising from below the bottom edge and overshooting the resting place. Only the
// lift of `pose` is replaced; its own lift does not add to the rise.
Clip popUp(const Pose& pose);

// Three frames sinking out of sight, replacing only the lift of `pose`.
Clip duckDown(const Pose& pose);

// `pose` and `pose` lifted by one point, that pair `times` times over. The repeats share the
// two images; zero or fewer times gives an empty clip.
Clip signBob(const Pose& pose, int times);

}  // namespace pimsel
