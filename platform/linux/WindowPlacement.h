#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// Where the pet's window goes on a desktop of one or more monitors. Pure: the facts come from
// the X server and the remembered place from a file, both read elsewhere.

// A rectangle on the X screen, in pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct Monitor {
  std::string name;
  ScreenRect area;
  bool primary = false;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Where the user left the window: its top-left corner relative to the top-left corner of the
// monitor it was on, so that it follows that monitor when the monitors are arranged anew.
struct RememberedPlace {
  std::string monitor;
  int x = 0;
  int y = 0;
  bool operator==(const RememberedPlace&) const = default;
};

// Distance from the corner of the work area, clear of the panel's own edge.
inline constexpr int windowCornerMargin = 32;

// The top-left corner for a window of `width` × `height`: the remembered place when its
// monitor still exists (moved, if need be, to lie wholly on that monitor), else the top-right
// corner of the primary monitor's part of the work area. `monitors` must not be empty; without
// a primary one the first counts as primary. `workArea` is the desktop minus its panels.
ScreenPoint chooseWindowPlace(const std::vector<Monitor>& monitors,
                              const std::optional<ScreenRect>& workArea, int width, int height,
                              const std::optional<RememberedPlace>& remembered);

// The place to remember for a window at `window`: relative to the monitor that holds its
// centre, or else the one it overlaps most; none when it lies on no monitor.
std::optional<RememberedPlace> placeToRemember(const std::vector<Monitor>& monitors,
                                               const ScreenRect& window);

// The remembered place as a small text file, and back. Anything but a well-formed file reads
// as nothing remembered.
std::string formatRememberedPlace(const RememberedPlace& place);
std::optional<RememberedPlace> parseRememberedPlace(std::string_view text);

}  // namespace pimsel
