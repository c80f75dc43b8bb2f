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

void AppDelegate::signal(const std::string& name, const std::string& sessionId) {
  const Instant now = m_services.clock.now();
  const std::string key = sessionKey(sessionId);
  if (name == "working") {
    lastWorkSignal = now;
    AssistantSession& session = sessionFor(sessions, key, now);
    session.working = true;
    session.lastWork = now;
    bool attentionEnded = false;
    // A session goes on past the alert it raised; an alert no session claims (lapsed
    // stamps, say) is anyone's.
    const bool ownAlert = session.askedForAttention || !anyAsksForAttention(sessions);
    const Instant raisedAt =
        session.askedForAttention ? session.lastAttention : lastAttentionSignal;
    // A "working" right after an alert belongs to the same moment and must not end it.
    if (needsAttention && ownAlert && now - raisedAt > 2) {
      session.askedForAttention = false;
      needsAttention = anyAsksForAttention(sessions);
      attentionEnded = !needsAttention;
    }
    const bool wasWorking = claudeWorking;
    claudeWorking = true;
    if (!wasWorking || attentionEnded) poke();
  } else if (name == "done") {
    if (const auto found = sessions.find(key); found != sessions.end()) {
      found->second.working = false;
      found->second.askedForAttention = false;
    }
    // Another session that still works keeps the pet at work, until its own lapse.
    const std::optional<Instant> stillWorking = latestWork(sessions, now);
    claudeWorking = stillWorking.has_value();
    if (stillWorking) lastWorkSignal = *stillWorking;
    needsAttention = anyAsksForAttention(sessions);
    poke();
  } else if (name == "limit") {
    // The limit is the account's: every session has stopped.
    sessions.clear();
    claudeWorking = false;
    needsAttention = false;
    if (const auto resetsAt = limitResetTime()) upcomingResets["limit"] = *resetsAt;
    announce("stop", m_clips.stopSign);
  } else if (name == "attention" || name == "question") {
    AssistantSession& session = sessionFor(sessions, key, now);
    session.askedForAttention = true;
    session.lastAttention = now;
    needsAttention = true;
    attentionIsQuestion = name == "question";
    attentionSince = now;
    lastAttentionSignal = now;
    poke();
  } else if (auto kind = activityFor(name)) {
    AssistantSession& session = sessionFor(sessions, key, now);
    session.working = true;
    session.lastWork = now;
    activity = *kind;
    lastActivitySignal = now;
    lastWorkSignal = now;
    claudeWorking = true;
    commandRunning = activity == Activity::command;
    if (activity == Activity::command) pendingResult.reset();
    poke();
  } else if (name == "passed" || name == "failed") {
    if (held == Activity::command || activity == Activity::command) {
      pendingResult = name == "passed";
      commandRunning = false;
    }
    poke();
  } else if (name == "agents" || name == "agentsback") {
    agentTrips.push_back(name == "agents");
    poke();
  }
}

void AppDelegate::endAllAttention() {
  needsAttention = false;
  for (auto& [key, session] : sessions)
    session.askedForAttention = false;
}

void AppDelegate::react() {
  if (needsAttention) {
    endAllAttention();  // touching the pet acknowledges the alert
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
