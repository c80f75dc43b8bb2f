#pragma once

#include "render/Grid.h"

namespace pimsel {

// The pet lying on a bed chatting on the phone, and carrying a box.

// The bed alone: headboard at the right, pillow, sheet, mattress and legs.
Grid bed();

// The pet lying on its side on the bed, legs kicking up behind it. Only the parity of `kick`
// matters: it chooses which leg is in front. `talk` (0 to 3) is the number of speech dots
// above the phone; they are drawn even without the phone.
Grid lyingOnPhone(int kick, bool phone, bool shut, int talk);

}  // namespace pimsel
