#pragma once

#include <set>

#include "platform/AssistantControl.h"
#include "platform/linux/EwmhWindows.h"

namespace pimsel {

// The assistant as an X11 window manager and the desktop's launcher see it. X11 knows no hidden
// applications, so hiding minimises every window, and showing again restores exactly the
// windows that hiding minimised.
class X11AssistantControl final : public AssistantControl {
 public:
  std::optional<int> runningProcess() override;
  bool isFrontmost() override;
  void hide(int pid) override;
  void unhide(int pid) override;
  // The path of the assistant's desktop file.
  std::optional<std::string> applicationLocation() override;
  // A running assistant with a window gets that window activated; otherwise its desktop file
  // is launched, which also makes a running single-instance assistant show itself.
  void openApplication(const std::string& location) override;
  bool bringWindowForward(std::uint64_t window) override;

 private:
  EwmhWindows m_windows;
  std::set<WindowId> m_hidden;
  bool m_reportedLaunchFailure = false;
};

}  // namespace pimsel
