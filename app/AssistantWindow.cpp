#include "app/AppDelegate.h"

namespace pimsel {

bool AppDelegate::claudeInFront() {
  return m_services.assistant.isFrontmost();
}

bool AppDelegate::accessibilityAllowed(bool prompt) {
  return prompt ? m_services.accessibility.requestTrust()
                : m_services.accessibility.isProcessTrusted();
}

AxElement AppDelegate::claudeAX() {
  const std::optional<int> pid = m_services.assistant.runningProcess();
  if (!pid) return nullptr;
  AxElement application = m_services.accessibility.createApplication(*pid);
  // Asked on every call: the assistant builds its full tree only for those who ask.
  if (application)
    m_services.accessibility.setAttribute(application, "AXManualAccessibility", true);
  return application;
}

void AppDelegate::bringUpClaude() {
  Accessibility& accessibility = m_services.accessibility;
  AssistantControl& assistant = m_services.assistant;
  if (const std::optional<int> pid = assistant.runningProcess()) assistant.unhide(*pid);

  // Never the permission prompt here: a tap that only shows the window should not ask.
  if (accessibilityAllowed(false)) {
    if (AxElement application = claudeAX()) {
      for (const AxElement& window :
           axElements(accessibility.axAttribute(application, "AXWindows"))) {
        if (!axBool(accessibility.axAttribute(window, "AXMinimized"))) continue;
        // Only the first minimised window comes back; the others stay where the user put them.
        accessibility.setAttribute(window, "AXMinimized", false);
        accessibility.performAction(window, "AXRaise");
        break;
      }
    }
  }

  const std::optional<std::string> location = assistant.applicationLocation();
  if (!location) return;
  // Launches the assistant when it does not run and brings it to the front when it does.
  assistant.openApplication(*location);
}

void AppDelegate::tuckAwayClaude() {
  Accessibility& accessibility = m_services.accessibility;
  if (accessibilityAllowed(true)) {
    if (AxElement application = claudeAX()) {
      AxElement window = axElement(accessibility.axAttribute(application, "AXFocusedWindow"));
      if (!window) window = axElement(accessibility.axAttribute(application, "AXMainWindow"));
      if (window) {
        accessibility.setAttribute(window, "AXMinimized", true);
        log("minimized Claude");
        return;
      }
    }
  }
  if (const std::optional<int> pid = m_services.assistant.runningProcess())
    m_services.assistant.hide(*pid);
  log("hid Claude (no Accessibility access)");
}

}  // namespace pimsel
