/*
 * Presses the assistant's microphone button through the accessibility interface, searching again
 * on the event loop while tries remain, then logging the message box's surroundings.
 */
#include "app/AppDelegate.h"
#include "sense/AxLabel.h"
#include "sense/ComposerDump.h"
#include "sense/DictationSearch.h"

namespace pimsel {
namespace {

// The assistant may still be building its window: look again this often.
constexpr double retryInterval = 0.3;

}  // namespace

void AppDelegate::startDictation(int tries) {
  Accessibility& accessibility = m_services.accessibility;
  if (!accessibilityAllowed(true)) {
    log("dictation: no Accessibility access yet");
    return;
  }
  const AxElement application = claudeAX();
  if (!application) return;

  if (const AxElement micButton = findDictationButton(accessibility, application)) {
    // The result is only logged: once a button is found, even a failed press ends the attempts.
    const AxResult result = accessibility.performAction(micButton, "AXPress");
    log("dictation: pressed " + axLabel(accessibility, micButton) + " (" + std::to_string(result) +
        ")");
    return;
  }
  // Starting with 3 tries gives at most three searches, 0.3 s apart; each repeats the access and
  // application checks, since either may have changed.
  if (tries > 1) {
    m_services.loop.runAfter(retryInterval, [this, tries] { startDictation(tries - 1); });
    return;
  }
  std::string message = "dictation: found no mic button. Around the message box:\n";
  const std::vector<std::string> lines = composerDump(accessibility, application);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) message += '\n';
    message += lines[i];
  }
  log(message);
}

}  // namespace pimsel
