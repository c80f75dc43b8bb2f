#pragma once

#include <functional>

#include "render/Image.h"

namespace pimsel {

// Where the pet is shown: a window, a terminal, the panel's status area, or nothing at all.
class Surface {
 public:
  virtual ~Surface() = default;
  // Replaces the picture at once with a finished, canvas-sized frame.
  virtual void show(const ImageRef& frame) = 0;
  // `handler` runs once per press, on the main thread.
  virtual void setPressHandler(std::function<void()> handler) = 0;
};

}  // namespace pimsel
