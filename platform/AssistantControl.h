#pragma once

namespace pimsel {

// The assistant's windows, as a tap on the pet drives them.
class AssistantControl {
 public:
  virtual ~AssistantControl() = default;
  // Whether the assistant is the frontmost application now.
  virtual bool claudeInFront() = 0;
  // Restores its first minimised window and brings it forward, launching it when it is
  // installed but not running.
  virtual void bringUpClaude() = 0;
  // Minimises its focused (else main) window, or hides it.
  virtual void tuckAwayClaude() = 0;
};

}  // namespace pimsel
