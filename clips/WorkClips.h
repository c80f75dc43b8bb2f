#pragma once

#include "clips/Clip.h"
#include "platform/Random.h"
#include "render/Pose.h"

namespace pimsel {

// Eyes lowered to an open book held in front, wearing glasses.
inline constexpr Pose readingPose{.lookY = 0.6, .prop = Prop::book(0), .glasses = true};

// The push button standing beside the figure, not lit.
inline constexpr Prop buttonUp = Prop::button(false, false);

// Three startled hops under the attention mark, then waiting with one blink: an exclamation
// mark when `question` is false, a question mark when it is true. 12 frames, 4.18 s.
Clip alertFrames(bool question);

// One loop of reading with a random pause before the page turns and, one time in four, a
// blink. Draws 5 or 7 new images, 1.27 to 2.87 s in all.
Clip readingChunk(Random& random);

}  // namespace pimsel
