#pragma once

#include "platform/AssistantControl.h"

namespace pimsel {

// FIXME: drive the assistant's windows through the window manager. Until then a tap only
// makes the pet react.
class NoAssistantControl : public AssistantControl {
 public:
  bool claudeInFront() override { return false; }
  void bringUpClaude() override {}
  void tuckAwayClaude() override {}
};

}  // namespace pimsel
