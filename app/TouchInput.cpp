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
  if (claudeInFront()) {
    tuckAwayClaude();
  } else {
    bringUpClaude();
  }
  react();
}

void AppDelegate::doubleTap() {
  // Decided before anything moves: was the assistant already in front when tapped?
  const double delay = claudeInFront() ? 0 : dictationDelay;
  bringUpClaude();
  m_services.loop.runAfter(delay, [this] { startDictation(dictationAttempts); });
  react();
}

}  // namespace pimsel
