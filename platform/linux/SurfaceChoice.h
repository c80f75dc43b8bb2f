#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Surface.h"
#include "platform/linux/WindowOptions.h"

namespace pimsel {

// Where to show the pet. `automatic` takes the Wayland layer surface when WAYLAND_DISPLAY
// names a compositor that offers the layer shell, else the window when an X display answers
// (XWayland on GNOME), else the terminal when standard output is one, else nothing. `tray` puts it
// in the panel's status area and shows it as `automatic` does while no panel takes it (one line on
// stderr says so).
enum class SurfaceKind { automatic, wayland, window, terminal, tray, none };

// Window scales outside this range make no sense on any screen.
inline constexpr int minWindowScale = 1;
inline constexpr int maxWindowScale = 64;

// What a surface may tell its owner besides presses.
struct SurfaceWiring {
  // Why the pet is not where it was asked to be, as one line without a program prefix; when
  // unset, the line goes to standard error.
  std::function<void(const std::string& line)> notice;
  // The user chose Quit on the surface itself (the tray's menu).
  std::function<void()> quit;
};

// Makes the surface of `kind`, a window as `window` asks. Returns null, with a one-line reason
// in `whyNot`, when that kind cannot be had here.
std::unique_ptr<Surface> makeSurface(SurfaceKind kind, const WindowOptions& window,
                                     std::string& whyNot, const SurfaceWiring& wiring = {});

// The same with a shaped window at `scale` pixels per cell that remembers no place.
std::unique_ptr<Surface> makeSurface(SurfaceKind kind, int scale, std::string& whyNot,
                                     const SurfaceWiring& wiring = {});

}  // namespace pimsel
