#pragma once

#include "platform/Surface.h"

namespace pimsel {

// Shows nothing and never reports a press: for the contact sheet, headless runs and tests.
class NullSurface final : public Surface {
 public:
  void show(const ImageRef&) override {}
  void setPressHandler(std::function<void()>) override {}
};

}  // namespace pimsel
