#include "app/AppDelegate.h"

#include "app/Log.h"
#include "app/SharedConstants.h"

namespace pimsel {

AppDelegate::AppDelegate(const ClipLibrary& clips, PlatformServices services)
    : item(&services.surface), lastShown(clips.restImage), m_clips(clips), m_services(services) {}

AppDelegate::~AppDelegate() {
  // The loop may outlive the delegate (tests): leave no callback that points at it.
  for (auto* timer : {&frameTimer, &pendingTap, &m_limitsTimer, &m_probeTimer}) {
    if (*timer) m_services.loop.cancel(**timer);
  }
  if (button) button->setPressHandler(nullptr);
}

void AppDelegate::applicationDidFinishLaunching(LaunchOptions options) {
  // There is no contacts store to ask for access on this desktop, so the birthday search
  // simply runs on its usual schedule.

  button = item;
  button->setPressHandler([this] { tapped(); });
  button->show(m_clips.restImage);

  log(std::string("started; Accessibility access: ") +
      (m_services.accessibility.isProcessTrusted() ? "true" : "false"));

  const std::vector<std::string> names(signalNames.begin(), signalNames.end());
  m_services.events.subscribeHookSignals(
      std::string(notifyPrefix), names,
      [this](const std::string& fullName, const HookSignalOrigin& origin) {
        deliverHookSignal(fullName, origin);
      });

  m_services.events.subscribeScreenLock([this](bool locked) {
    screenLocked = locked;
    poke();
  });

  // A second wake while the first greeting still waits adds none: announcements are unique.
  m_services.events.subscribeWake([this] { announce("hello", m_clips.wave); });

  // Nothing on screen gives way yet: a warning found now is queued and plays right after the
  // opening wave or the reel, instead of being cut by it a frame later.
  interruptible = false;
  checkLimits();
  checkBattery();

  m_limitsTimer = m_services.loop.runEvery(15, [this] { limitsTick(); });
  m_probeTimer = m_services.loop.runEvery(1.5, [this] { probeTick(); });

  if (options.demo || options.demoAll) {
    playDemo(options.demoAll);
  } else {
    play(m_clips.wave, false, [this] { next(); });
  }
}

void AppDelegate::deliverHookSignal(const std::string& fullName, const HookSignalOrigin& origin) {
  if (fullName.empty()) return;
  // Only names built with the prefix are subscribed, so the prefix is cut by its length.
  std::string name =
      fullName.size() > notifyPrefix.size() ? fullName.substr(notifyPrefix.size()) : std::string();
  m_services.loop.runAfter(0, [this, name = std::move(name), origin] { signal(name, origin); });
}

void AppDelegate::limitsTick() {
  checkLimits();
  checkBattery();
}

void AppDelegate::log(std::string_view message) const {
  appendLogEntry(logFilePath(), m_services.clock.now(), message);
}

}  // namespace pimsel
