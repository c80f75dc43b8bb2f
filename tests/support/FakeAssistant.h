#pragma once

#include <string>
#include <vector>

#include "platform/AssistantControl.h"
#include "platform/IdleMonitor.h"

namespace pimsel::testing {

// The assistant's window as a test arranges it; records what the pet asked of it.
class FakeAssistantControl : public AssistantControl {
 public:
  bool claudeInFront() override {
    calls.push_back("inFront?");
    return inFront;
  }
  void bringUpClaude() override {
    calls.push_back("bringUp");
    inFront = true;
  }
  void tuckAwayClaude() override {
    calls.push_back("tuckAway");
    inFront = false;
  }

  bool inFront = false;
  std::vector<std::string> calls;
};

class FakeIdleMonitor : public IdleMonitor {
 public:
  double userIdleSeconds() override { return idleSeconds; }
  double idleSeconds = 0;
};

}  // namespace pimsel::testing
