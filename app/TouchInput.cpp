#include "app/AppDelegate.h"

namespace pimsel {
namespace {

// A second press within this many seconds makes a double tap.
constexpr double doubleTapWindow = 0.3;
// Time for the assistant's window to come forward before dictation starts in it.
constexpr double dictationDelay = 0.8;
constexpr int dictationAttempts = 8;

}  // namespace

void AppDelegate::tapped() {
  if (pendingTap) {
    m_services.loop.cancel(*pendingTap);
    pendingTap.reset();
    doubleTap();
    return;
  }
  pendingTap = m_services.loop.runAfter(doubleTapWindow, [this] {
    pendingTap.reset();
    singleTap();
  });
}

void AppDelegate::singleTap() {
  if (!bringForwardSessionWindow()) {
    if (claudeInFront()) {
      tuckAwayClaude();
    } else {
      bringUpClaude();
    }
  }
  react();
}

bool AppDelegate::bringForwardSessionWindow() {
  // The desktop assistant, running or installed, keeps the tap for itself.
  AssistantControl& assistant = m_services.assistant;
  if (assistant.runningProcess() || assistant.applicationLocation()) return false;
  // A closed window is dropped and the next one tried: another session may still have one.
  while (const std::optional<std::uint64_t> window = windowToBringForward(sessions)) {
    if (assistant.bringWindowForward(*window)) return true;
    forgetWindow(sessions, *window);
  }
  return false;
}

void AppDelegate::doubleTap() {
  // Decided before anything moves: was the assistant already in front when tapped?
  const double delay = claudeInFront() ? 0 : dictationDelay;
  bringUpClaude();
  m_services.loop.runAfter(delay, [this] { startDictation(dictationAttempts); });
  react();
}

}  // namespace pimsel
