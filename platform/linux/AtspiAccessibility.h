#pragma once

#include "platform/Accessibility.h"
#include "platform/linux/BusConnection.h"

namespace pimsel {

// AT-SPI has no per-process permission: anyone may read other programs' interfaces once the
// accessibility bus runs and has accessibility switched on. That is what "trusted" means here.
class AtspiAccessibility final : public Accessibility {
 public:
  // True when org.a11y.Bus answers on the session bus and its org.a11y.Status.IsEnabled is
  // true. Any failure is false, quietly, within about a second.
  bool isProcessTrusted() override;

 private:
  ConnectionPtr m_sessionBus;
};

}  // namespace pimsel
