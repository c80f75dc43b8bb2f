#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "app/Announcement.h"
#include "app/AssistantSessions.h"
#include "app/PlatformServices.h"
#include "clips/Activity.h"
#include "clips/Clip.h"
#include "clips/ClipLibrary.h"
#include "render/Look.h"
#include "sense/BirthdaySources.h"
#include "sense/LimitHitNote.h"
#include "sense/MonthDay.h"
#include "sense/UntrustedFile.h"

namespace pimsel {

// A clip played in a fixed outfit, for the demonstration reel.
struct Segment {
  Clip frames;
  Look look;
};

using Continuation = std::function<void()>;

// The single owner of the pet's mutable state. Its state is public: each behaviour that
// writes a field is a method here, and tests arrange and inspect the state directly.
class AppDelegate {
 public:
  AppDelegate(const ClipLibrary& clips, PlatformServices services);
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;
  ~AppDelegate();

  // Start-up: wires the surface, the desktop's events and the timers, then starts the show.
  struct LaunchOptions {
    bool demo = false;
    bool demoAll = false;
  };
  void applicationDidFinishLaunching(LaunchOptions options);

  // Touch input: the surface's press action and what one or two presses do.
  void tapped();
  void singleTap();
  void doubleTap();

  // The assistant's window and dictation.
  bool claudeInFront();
  void bringUpClaude();
  void tuckAwayClaude();
  void startDictation(int tries);
  // Whether this process may drive the assistant's interface; `prompt` asks for access when
  // it is missing.
  bool accessibilityAllowed(bool prompt);
  // The assistant's application element, asked to expose its whole tree; null when it does
  // not run.
  AxElement claudeAX();
  // Without the desktop assistant: brings forward the window of the session that waits for
  // the user (else the one last heard); false when there is none, or none is left open.
  bool bringForwardSessionWindow();

  // Frame player.
  bool isNight() const;
  Look look() const;
  ImageRef dressed(const ImageRef& image) const;
  void play(Clip frames, bool interruptible, Continuation then);
  void playSegments(std::span<const Segment> segments);

  // Behaviour scheduler.
  void next();

  // Signal intake.
  // `origin` is what the signal says about where it comes from (nothing, for a bare one).
  void signal(const std::string& name, const HookSignalOrigin& origin = {});
  void poke();
  void announce(const std::string& name, const Clip& frames);
  void queueAgentTrip(bool out);
  void react();

  // Demonstration reel.
  void playDemo(bool allVariants);
  // The 25 clips of the reel, built afresh (with fresh random draws) at every call.
  std::vector<Clip> demoClips();

  // Sensing, run by the two repeating timers.
  void probeTick();
  void limitsTick();
  void checkLimits();
  void checkBattery();
  std::set<std::int64_t> videoLocks();
  bool claudeIsListening();
  void updateVideo(const std::set<std::int64_t>& locks);
  void updateCall();
  bool somethingIsDownloading();
  void updateMusic();
  void checkBirthday();
  // Stores the outcome of a birthday search that has come back from the background.
  void birthdaySearched(const std::optional<BirthdayFound>& found);
  // Usage limits: the desktop assistant's history, the limit-hit note, and one warning per
  // level and window.
  void checkDesktopUsage();
  // Records in `upcomingResets` when the limit just hit resets, as the limit-hit note says.
  // The note is read and parsed in the background once per version of the file; until a new
  // version has been read nothing is recorded.
  void recordLimitReset();
  void warnIfRisen(const std::string& window, double used);
  bool isBirthdayToday() const;

  // Appends one line to the diagnostic log.
  void log(std::string_view message) const;

  // ---- State, in declaration order. ----
  Surface* item;                      // where the pet lives; never replaced
  Surface* button = nullptr;          // shows every frame; set at start-up
  std::optional<TimerId> frameTimer;  // advances the clip on screen
  bool interruptible = true;          // whether the clip on screen may be cut short
  bool claudeWorking = false;
  bool needsAttention = false;
  bool videoPlaying = false;
  bool listening = false;
  std::optional<MonthDay> birthday;
  Instant birthdayCheckedAt = distantPast;
  std::optional<CalendarDate> partyDay;
  std::set<std::int64_t> videoLocksSeen;
  std::optional<Instant> videoGapSince;
  bool channelChangePending = false;
  bool holdingBoom = false;
  Instant lastWorkSignal = distantPast;
  Instant attentionSince = distantPast;
  Activity activity = Activity::typing;
  Instant lastActivitySignal = distantPast;
  std::optional<bool> pendingResult;  // true passed, false failed
  std::deque<bool> agentTrips;        // true out, false back
  bool attentionIsQuestion = false;
  Instant lastAttentionSignal = distantPast;
  bool musicPlaying = false;
  Instant lastSoundHeard = distantPast;
  std::optional<Instant> soundSince;
  int redness = 0;  // 0 to 3
  bool onCall = false;
  std::optional<Instant> micSince;
  Instant lastMicHeard = distantPast;
  bool onBed = false;
  bool downloading = false;
  bool carryingBox = false;
  bool screenLocked = false;
  std::optional<Activity> held;
  bool inChair = false;
  ImageRef lastShown;  // the last frame shown, before dressing
  std::deque<Announcement> announcements;
  std::map<std::string, int> shownLimitLevel;
  std::map<std::string, double> upcomingResets;
  bool asleep = false;
  const double videoGrace = 8;
  std::optional<Look> forcedLook;
  std::map<std::string, double> lastDesktopUsage;
  std::optional<TimerId> pendingTap;
  // The assistant's sessions: which work and which wait for the user. Working and attention
  // above are their sum.
  AssistantSessions sessions;
  // A command was reported and its result has not come yet: its activity holds meanwhile.
  bool commandRunning = false;
  // The limit-hit note as last read: the file's version and what it says.
  struct LimitNoteRead {
    std::optional<FileStamp> stamp;
    LimitHitReading reading;
  };
  std::optional<LimitNoteRead> limitNote;
  bool limitNoteBeingRead = false;

 private:
  // Shows the frame at `m_position` of `m_clip` and sets the timer for the next one; past the
  // end, rests and runs the continuation.
  void showFrame();
  void playSegmentsFrom(std::shared_ptr<const std::vector<Segment>> segments, std::size_t index);
  void stopFrameTimer();
  // Drops whatever the pet holds, sits or lies on, for the urgent scenes.
  void dropEverything();
  Continuation thenNext();
  void deliverHookSignal(const std::string& fullName, const HookSignalOrigin& origin);
  // No session waits for the user any more.
  void endAllAttention();
  void celebrateBirthday();

  const ClipLibrary& m_clips;
  PlatformServices m_services;
  std::optional<TimerId> m_limitsTimer;
  std::optional<TimerId> m_probeTimer;
  // The clip on screen, the frame showing, and what runs after the clip.
  std::shared_ptr<const Clip> m_clip;
  std::size_t m_position = 0;
  Continuation m_then;
  // When the frame showing ends, on the loop's monotonic clock.
  double m_frameDeadline = 0;
  // While a clip's continuation runs: the instant that clip ended.
  std::optional<double> m_clipJoinsAt;
  // A frame shown later than this after its due time starts the pacing afresh.
  static constexpr double maxFrameLateness = 1.0;
  // Work that comes back from the background after the delegate is gone finds this expired.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace pimsel
