#pragma once

#include <functional>
#include <vector>

#include "platform/Surface.h"

namespace pimsel::testing {

// A surface that remembers every frame it was asked to show and lets a test press it.
class RecordingSurface : public Surface {
 public:
  void show(const ImageRef& frame) override { shown.push_back(frame); }
  void setPressHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

  void press() {
    if (m_handler) m_handler();
  }
  ImageRef current() const { return shown.empty() ? nullptr : shown.back(); }

  std::vector<ImageRef> shown;

 private:
  std::function<void()> m_handler;
};

}  // namespace pimsel::testing
