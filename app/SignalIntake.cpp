#include <algorithm>

#include "app/AppDelegate.h"

namespace pimsel {
namespace {

std::optional<Activity> activityFor(const std::string& name) {
  if (name == "type") return Activity::typing;
  if (name == "read") return Activity::reading;
  if (name == "surf") return Activity::surfing;
  if (name == "command") return Activity::command;
  return std::nullopt;
}

}  // namespace

void AppDelegate::signal(const std::string& name) {
  const Instant now = m_services.clock.now();
  if (name == "working") {
    lastWorkSignal = now;
    bool attentionEnded = false;
    // A "working" right after an alert belongs to the same moment and must not end it.
    if (needsAttention && now - lastAttentionSignal > 2) {
      needsAttention = false;
      attentionEnded = true;
    }
    const bool wasWorking = claudeWorking;
    claudeWorking = true;
    if (!wasWorking || attentionEnded) poke();
  } else if (name == "done") {
    claudeWorking = false;
    needsAttention = false;
    poke();
  } else if (name == "limit") {
    claudeWorking = false;
    needsAttention = false;
    if (const auto resetsAt = limitResetTime()) upcomingResets["limit"] = *resetsAt;
    announce("stop", m_clips.stopSign);
  } else if (name == "attention" || name == "question") {
    needsAttention = true;
    attentionIsQuestion = name == "question";
    attentionSince = now;
    lastAttentionSignal = now;
    poke();
  } else if (auto kind = activityFor(name)) {
    activity = *kind;
    lastActivitySignal = now;
    lastWorkSignal = now;
    claudeWorking = true;
    if (activity == Activity::command) pendingResult.reset();
    poke();
  } else if (name == "passed" || name == "failed") {
    if (held == Activity::command || activity == Activity::command) {
      pendingResult = name == "passed";
    }
    poke();
  } else if (name == "agents" || name == "agentsback") {
    agentTrips.push_back(name == "agents");
    poke();
  }
}

void AppDelegate::react() {
  if (needsAttention) {
    needsAttention = false;  // touching the pet acknowledges the alert
    poke();
    return;
  }
  // A touch never cuts an entering or leaving clip and never cheers while the pet is busy
  // with something.
  if (!interruptible || held || inChair || holdingBoom || onBed || carryingBox) return;
  Clip clip = asleep ? m_clips.wake + m_clips.cheer : m_clips.cheer;
  asleep = false;
  play(std::move(clip), false, thenNext());
}

void AppDelegate::poke() {
  if (!interruptible) return;
  stopFrameTimer();
  next();
}

void AppDelegate::announce(const std::string& name, const Clip& frames) {
  const bool queued = std::any_of(announcements.begin(), announcements.end(),
                                  [&](const Announcement& a) { return a.name == name; });
  if (queued) return;
  announcements.push_back(Announcement{name, frames});
  poke();
}

}  // namespace pimsel
