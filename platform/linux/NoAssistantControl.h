#pragma once

#include "platform/AssistantControl.h"

namespace pimsel {

// An assistant that is never installed nor running, for runs that must not touch other
// programs' windows.
class NoAssistantControl : public AssistantControl {
 public:
  std::optional<int> runningProcess() override { return std::nullopt; }
  bool isFrontmost() override { return false; }
  void hide(int) override {}
  void unhide(int) override {}
  std::optional<std::string> applicationLocation() override { return std::nullopt; }
  void openApplication(const std::string&) override {}
  bool bringWindowForward(std::uint64_t) override { return false; }
};

}  // namespace pimsel
