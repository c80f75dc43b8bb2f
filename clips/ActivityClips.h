#pragma once

#include "clips/Activity.h"
#include "clips/Clip.h"
#include "clips/ClipLibrary.h"
#include "platform/Random.h"

namespace pimsel {

// The clips of each kind of work: taking up the activity, one loop of it, and leaving it.

Clip enterClip(const ClipLibrary& library, Activity activity);

// The stored loop of the activity, except reading, whose random timing is drawn afresh at
// every call.
Clip loopClip(const ClipLibrary& library, Activity activity, Random& random);

Clip exitClip(const ClipLibrary& library, Activity activity);

}  // namespace pimsel
