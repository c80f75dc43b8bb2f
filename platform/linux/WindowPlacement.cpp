/*
 * Works out where the window opens and what to store after it has been moved. Storing turns a
 * screen position into an offset from one monitor's corner, and choosing adds that offset to the
 * same-named monitor's present corner, so the two must stay inverse to each other. The text form
 * sits between them: what the formatter writes, the parser must accept line for line. Nothing is
 * kept between calls, and a failed step yields an empty optional, which the chooser takes as no
 * remembered place.
 */
#include "platform/linux/WindowPlacement.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace pimsel {
namespace {

// Coordinates beyond this are no real screen's; a file holding them is not ours.
constexpr int coordinateLimit = 1 << 20;

// Right and bottom edges are exclusive, so rectangles that merely touch share nothing and the
// result is never empty in width or height.
std::optional<ScreenRect> intersection(const ScreenRect& a, const ScreenRect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return std::nullopt;
  return ScreenRect{left, top, right - left, bottom - top};
}

// Widened before multiplying, so that a large area does not overflow int.
long long overlap(const ScreenRect& a, const ScreenRect& b) {
  const auto common = intersection(a, b);
  return common ? static_cast<long long>(common->width) * common->height : 0;
}

bool containsPoint(const ScreenRect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The corner that puts a window of `width` × `height` inside `area`, or at its top-left
// corner when it does not fit.
ScreenPoint clampInto(const ScreenRect& area, int x, int y, int width, int height) {
  // The upper bound is applied first and the lower one last, so an oversized window keeps its
  // top-left corner in view. On an area from 0 to 1920, a 200-wide window asked for at 1900 lands
  // at 1720.
  return ScreenPoint{std::max(area.x, std::min(x, area.x + area.width - width)),
                     std::max(area.y, std::min(y, area.y + area.height - height))};
}

// Falls back on front(), so the list must hold at least one monitor.
const Monitor& primaryOf(const std::vector<Monitor>& monitors) {
  const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                    [](const Monitor& monitor) { return monitor.primary; });
  return primary != monitors.end() ? *primary : monitors.front();
}

std::optional<int> parseCoordinate(std::string_view text) {
  int value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12px" stops early and is refused, as is an empty value.
  if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (std::abs(value) > coordinateLimit) return std::nullopt;
  return value;
}

}  // namespace

ScreenPoint chooseWindowPlace(const std::vector<Monitor>& monitors,
                              const std::optional<ScreenRect>& workArea, int width, int height,
                              const std::optional<RememberedPlace>& remembered) {
  if (remembered) {
    for (const Monitor& monitor : monitors) {
      // A monitor that is gone matches nothing, and control falls through to the default corner.
      if (monitor.name != remembered->monitor) continue;
      return clampInto(monitor.area, monitor.area.x + remembered->x, monitor.area.y + remembered->y,
                       width, height);
    }
  }
  const ScreenRect& screen = primaryOf(monitors).area;
  // A work area that misses the primary monitor altogether is stale or wrong: ignore it.
  const ScreenRect area = workArea ? intersection(screen, *workArea).value_or(screen) : screen;
  // On a 1920-wide screen at 0,0 without a work area, a 200-wide window goes to x = 1920 - 200 -
  // 32 = 1688, y = 32.
  return clampInto(area, area.x + area.width - width - windowCornerMargin,
                   area.y + windowCornerMargin, width, height);
}

std::optional<RememberedPlace> placeToRemember(const std::vector<Monitor>& monitors,
                                               const ScreenRect& window) {
  const int centreX = window.x + window.width / 2;
  const int centreY = window.y + window.height / 2;
  const Monitor* best = nullptr;
  for (const Monitor& monitor : monitors) {
    // Where monitors overlap, as when mirrored, the first in the list wins.
    if (containsPoint(monitor.area, centreX, centreY)) {
      best = &monitor;
      break;
    }
  }
  if (!best) {
    long long most = 0;
    for (const Monitor& monitor : monitors) {
      // Strictly greater, so a tie keeps the earlier monitor and one with no overlap is never
      // chosen.
      if (const long long area = overlap(monitor.area, window); area > most) {
        most = area;
        best = &monitor;
      }
    }
  }
  if (!best) return std::nullopt;
  // Offsets can be negative: a 200-wide window at x = 1900 has its centre at 2000, on a monitor
  // starting at 1920, and is stored as -20.
  return RememberedPlace{best->name, window.x - best->area.x, window.y - best->area.y};
}

std::string formatRememberedPlace(const RememberedPlace& place) {
  return "monitor " + place.monitor + "\nx " + std::to_string(place.x) + "\ny " +
         std::to_string(place.y) + "\n";
}

std::optional<RememberedPlace> parseRememberedPlace(std::string_view text) {
  // Exactly three lines, in this order.
  constexpr std::string_view keys[] = {"monitor ", "x ", "y "};
  std::string_view values[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    if (!line.starts_with(keys[i])) return std::nullopt;
    // Only the key is cut off, so a monitor name may itself contain spaces.
    values[i] = line.substr(keys[i].size());
    text.remove_prefix(end + 1);
  }
  // The third line needs its newline too, and nothing may follow it.
  if (!text.empty()) return std::nullopt;
  const auto x = parseCoordinate(values[1]);
  const auto y = parseCoordinate(values[2]);
  if (!x || !y) return std::nullopt;
  return RememberedPlace{std::string(values[0]), *x, *y};
}

}  // namespace pimsel
