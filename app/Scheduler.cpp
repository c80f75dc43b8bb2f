#include "app/AppDelegate.h"
#include "app/SharedConstants.h"
#include "clips/ActivityClips.h"
#include "clips/AgentRun.h"
#include "clips/ArmchairScene.h"
#include "clips/CandleIdle.h"
#include "clips/MicrophoneScene.h"
#include "clips/RandomIdleMove.h"

namespace pimsel {
namespace {

// How long an activity other than typing lasts without a fresh activity signal.
constexpr double activityLapse = 6;
// The resting pause between idle moves, and the popcorn waits while a video plays.
constexpr double restLow = 4, restHigh = 10;
constexpr double popcornWaitLow = 2, popcornWaitHigh = 6;

bool isNightHour(int hour) {
  return hour < 5 || hour > 22;
}

}  // namespace

Continuation AppDelegate::thenNext() {
  return [this] { next(); };
}

void AppDelegate::dropEverything() {
  held.reset();
  inChair = false;
  holdingBoom = false;
  onBed = false;
  asleep = false;
}

// Starts exactly one clip, chosen from the whole state. Every clip started interruptible
// continues with plain next(); every clip whose continuation changes the pet's whereabouts
// is started not interruptible, so cutting a clip short never loses a change.
void AppDelegate::next() {
  const Instant now = m_services.clock.now();
  if (claudeWorking && now - lastWorkSignal > workingTimeout) {
    claudeWorking = false;
    commandRunning = false;
  }
  if (needsAttention && now - attentionSince > attentionTimeout) endAllAttention();
  // A command holds its activity until its result comes, however long it runs.
  const bool awaitingResult = activity == Activity::command && commandRunning;
  if (claudeWorking && activity != Activity::typing && now - lastActivitySignal > activityLapse &&
      !awaitingResult)
    activity = Activity::typing;

  auto then = [this](auto change) -> Continuation {
    return [this, change] {
      change();
      next();
    };
  };
  const ClipLibrary& c = m_clips;

  if (screenLocked) {
    held.reset();
    inChair = holdingBoom = onBed = carryingBox = false;
    if (asleep) return play(c.curledSnooze, true, thenNext());
    asleep = true;
    return play(c.curlUp, false, thenNext());
  }
  if (needsAttention) {
    dropEverything();  // the box stays: the alert is shown without it
    return play(attentionIsQuestion ? c.questionAlert : c.alert, true, thenNext());
  }
  if (!announcements.empty()) {
    dropEverything();
    Announcement announcement = std::move(announcements.front());
    announcements.pop_front();
    return play(std::move(announcement.frames), false, thenNext());
  }
  if (!agentTrips.empty()) {
    asleep = false;
    const bool out = agentTrips.front();
    agentTrips.pop_front();
    return play(minisRun(lastShown, out), false, thenNext());
  }
  if (listening) {
    asleep = false;
    if (holdingBoom) return play(listeningChunk(m_services.random), true, thenNext());
    if (inChair) return play(c.chairOut, false, then([this] { inChair = false; }));
    held.reset();
    onBed = false;
    return play(c.boomIn, false, then([this] { holdingBoom = true; }));
  }
  if (holdingBoom) return play(c.boomOut, false, then([this] { holdingBoom = false; }));
  if (onCall) {
    asleep = false;
    if (onBed) return play(c.phoneChunk, true, thenNext());
    if (held) return play(exitClip(c, *held), false, then([this] { held.reset(); }));
    if (inChair) return play(c.chairOut, false, then([this] { inChair = false; }));
    return play(c.phoneIn, false, then([this] { onBed = true; }));
  }
  if (onBed) {
    asleep = false;
    return play(c.phoneOut, false, then([this] { onBed = false; }));
  }
  if (held == Activity::command && pendingResult) {
    const bool passed = *pendingResult;
    pendingResult.reset();
    return play(passed ? c.passedHop : c.failedShrug, false, thenNext());
  }
  if (!claudeWorking) {
    if (held) return play(exitClip(c, *held), false, then([this] { held.reset(); }));
    if (videoPlaying) {
      asleep = false;
      if (!inChair) return play(c.chairIn, false, then([this] { inChair = true; }));
      if (channelChangePending) {
        channelChangePending = false;
        return play(c.channelChange, false, thenNext());
      }
      return play(popcornChunk(c, popcornWaitLow, popcornWaitHigh, m_services.random), true,
                  thenNext());
    }
    if (inChair) return play(c.chairOut, false, then([this] { inChair = false; }));
    if (downloading) {
      asleep = false;
      if (carryingBox) return play(c.boxChunk, true, thenNext());
      return play(c.boxIn, false, then([this] { carryingBox = true; }));
    }
    if (carryingBox) {
      asleep = false;
      return play(c.boxOut, false, then([this] { carryingBox = false; }));
    }
    const int hour = m_services.clock.currentHour();
    const bool night = isNightHour(hour);
    const double threshold = night ? sleepAfter * 0.5 : sleepAfter;
    if (m_services.idle.idleLongerThan(threshold)) {
      asleep = true;
      return play(c.snooze, true, thenNext());
    }
    if (asleep) {
      asleep = false;
      return play(c.wake, false, thenNext());
    }
    if (musicPlaying) return play(c.musicBob, true, thenNext());
    if (night && m_services.random.uniform(2) == 0)
      return play(candleIdle(m_services.random), true, thenNext());
    const double pause = m_services.random.uniformReal(restLow, restHigh);
    Clip idle = Clip{{c.restImage, pause}} + randomIdleMove(c, night, m_services.random);
    return play(std::move(idle), true, thenNext());
  }

  const Activity a = activity;
  if (!held) {
    if (inChair) return play(c.chairOut, false, then([this] { inChair = false; }));
    asleep = false;
    // The prop taken up is the activity as it was now, whatever signals come meanwhile.
    return play(enterClip(c, a), false, then([this, a] { held = a; }));
  }
  if (*held == a) return play(loopClip(c, a, m_services.random), true, thenNext());
  return play(exitClip(c, *held), false, then([this] { held.reset(); }));
}

}  // namespace pimsel
