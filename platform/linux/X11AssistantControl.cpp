/*
 * Finds, hides, restores and opens the assistant by joining process lookup with the window
 * manager's view of that process's windows. Hiding records the windows it minimises in m_hidden
 * and unhiding uses up that record, so the two work as a pair. Opening prefers a window that
 * exists and launches the desktop file only when there is none.
 */
#include "platform/linux/X11AssistantControl.h"

#include <algorithm>
#include <iostream>

#include "platform/linux/AssistantProcesses.h"
#include "platform/linux/DesktopLauncher.h"

namespace pimsel {

std::optional<int> X11AssistantControl::runningProcess() {
  return firstAssistantProcess();
}

bool X11AssistantControl::isFrontmost() {
  const std::optional<WindowId> active = m_windows.activeWindow();
  return active && isAssistantWindow(m_windows, *active);
}

void X11AssistantControl::hide(int pid) {
  for (WindowId window : applicationWindows(m_windows, pid)) {
    // A window found minimised is not added to m_hidden, so unhide will not restore one that hide
    // did not put away.
    if (m_windows.isMinimised(window)) continue;
    m_windows.minimise(window);
    m_hidden.insert(window);
  }
}

void X11AssistantControl::unhide(int pid) {
  for (WindowId window : applicationWindows(m_windows, pid)) {
    // A window restored by other means in between is left as it is.
    if (m_hidden.contains(window) && m_windows.isMinimised(window)) m_windows.activate(window);
  }
  // Windows that closed meanwhile are forgotten too.
  m_hidden.clear();
}

std::optional<std::string> X11AssistantControl::applicationLocation() {
  return findAssistantDesktopFile();
}

void X11AssistantControl::openApplication(const std::string& location) {
  if (const std::optional<int> pid = firstAssistantProcess()) {
    const std::vector<WindowId> windows = applicationWindows(m_windows, *pid);
    if (!windows.empty()) {
      // The topmost window that is not minimised, as activating the application would show;
      // when all are minimised, the first, the one a restore would pick too.
      const std::vector<WindowId> stacking = m_windows.stackingOrder();
      for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (std::find(windows.begin(), windows.end(), *it) != windows.end() &&
            !m_windows.isMinimised(*it)) {
          m_windows.activate(*it);
          return;
        }
      }
      m_windows.activate(windows.front());
      return;
    }
  }
  std::string error;
  // The launch stands first in the condition, so it is tried on each call that gets here; only the
  // message is limited to once per object.
  if (!launchDesktopFile(location, error) && !m_reportedLaunchFailure) {
    m_reportedLaunchFailure = true;
    std::cerr << "pimsel: cannot start the assistant: " << error << "\n";
  }
}

bool X11AssistantControl::bringWindowForward(std::uint64_t window) {
  return m_windows.bringForward(window);
}

}  // namespace pimsel
