#include "app/AppDelegate.h"

namespace pimsel {

bool AppDelegate::claudeInFront() {
  return m_services.assistant.claudeInFront();
}
void AppDelegate::bringUpClaude() {
  m_services.assistant.bringUpClaude();
}
void AppDelegate::tuckAwayClaude() {
  m_services.assistant.tuckAwayClaude();
}

}  // namespace pimsel
