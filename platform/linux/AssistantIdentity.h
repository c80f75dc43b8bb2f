#pragma once

#include <span>
#include <string_view>

namespace pimsel {

// Substrings of an executable path that mark the assistant's program on this system: the
// bundle folder of its other platforms, kept so that a test can place any program at such a
// path, and the places its Linux builds install to.
std::span<const std::string_view> assistantPathMarkers();

// Words, in lower case, that mark the assistant among the names a sandboxed program gives its
// sound streams (its Flatpak or Snap app id, binary or application name).
std::span<const std::string_view> assistantAppNames();

}  // namespace pimsel
