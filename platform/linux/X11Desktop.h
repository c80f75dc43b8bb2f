#pragma once

#include <optional>
#include <vector>

#include "platform/linux/WindowPlacement.h"

typedef struct _XDisplay Display;

namespace pimsel {

// What the X server says about the desktop the pet's window goes on.

// The active RandR monitors; the whole screen as one primary monitor when RandR has none.
std::vector<Monitor> readMonitors(Display* display);

// The current desktop's work area (_NET_WORKAREA: the screen minus panels), when the window
// manager publishes one.
std::optional<ScreenRect> readWorkArea(Display* display);

// The Xft.dpi resource the desktop sets for its density, when there is one.
std::optional<double> readXftDpi(Display* display);

}  // namespace pimsel
