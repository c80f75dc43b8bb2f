#include <algorithm>

#include "app/AppDelegate.h"
#include "app/SharedConstants.h"

namespace pimsel {
namespace {

std::optional<Activity> activityFor(const std::string& name) {
  if (name == "type") return Activity::typing;
  if (name == "read") return Activity::reading;
  if (name == "surf") return Activity::surfing;
  if (name == "command") return Activity::command;
  return std::nullopt;
}

// Whether `name` tells of one session's own course (work, alerts, results, its end), which a
// later "done" of that session makes out of date.
bool followsSessionCourse(const std::string& name) {
  return name != "limit" && name != "agents" && name != "agentsback";
}

bool contains(const std::deque<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

void AppDelegate::signal(const std::string& name, const HookSignalOrigin& origin) {
  const Instant now = m_services.clock.now();
  const bool known = name == "working" || name == "done" || name == "limit" ||
                     name == "attention" || name == "question" || activityFor(name) ||
                     name == "passed" || name == "failed" || name == "agents" ||
                     name == "agentsback";
  if (!known) return;
  AssistantSession& session = sessionFor(sessions, usableId(origin.session), now);
  session.lastHeard = now;
  if (origin.window) session.window = origin.window;
  // Hook events run as processes of their own and may arrive out of order. Their moments
  // put them back: what a session did before its last "done" is over. (A moment from the
  // future counts as now.)
  const bool stamped = origin.sentAt.has_value();
  const Instant sentAt = stamped ? std::min(origin.sentAt.value_or(now), now) : now;
  if (stamped && followsSessionCourse(name) && sentAt < session.doneAt) return;
  const std::string toolUseId = usableId(origin.toolUseId);

  if (name == "working") {
    lastWorkSignal = now;
    session.working = true;
    session.lastWork = now;
    bool attentionEnded = false;
    // A session goes on past the alert it raised; an alert no session claims is anyone's.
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
    session.working = false;
    session.askedForAttention = false;
    if (stamped) session.doneAt = std::max(session.doneAt, sentAt);
    // Another session that still works keeps the pet at work, until its own lapse.
    const std::optional<Instant> stillWorking = latestWork(sessions, now);
    claudeWorking = stillWorking.has_value();
    if (stillWorking) lastWorkSignal = *stillWorking;
    needsAttention = anyAsksForAttention(sessions);
    poke();
  } else if (name == "limit") {
    // The limit is the account's: every session has stopped.
    for (auto& [key, each] : sessions)
      each.working = each.askedForAttention = false;
    claudeWorking = false;
    needsAttention = false;
    recordLimitReset();
    announce("stop", m_clips.stopSign);
  } else if (name == "attention" || name == "question") {
    session.askedForAttention = true;
    session.lastAttention = now;
    needsAttention = true;
    attentionIsQuestion = name == "question";
    attentionSince = now;
    lastAttentionSignal = now;
    poke();
  } else if (auto kind = activityFor(name)) {
    session.working = true;
    session.lastWork = now;
    activity = *kind;
    lastActivitySignal = now;
    lastWorkSignal = now;
    claudeWorking = true;
    commandRunning = activity == Activity::command;
    if (activity == Activity::command) {
      pendingResult.reset();
      if (!toolUseId.empty()) {
        keepRecent(session.startedCommands, toolUseId);
        // A quick command's result may have come first: the command is over already.
        auto& early = session.earlyResults;
        const auto result = std::find_if(early.begin(), early.end(),
                                         [&](const auto& r) { return r.first == toolUseId; });
        if (result != early.end()) {
          pendingResult = result->second;
          commandRunning = false;
          early.erase(result);
        }
      }
    }
    poke();
  } else if (name == "passed" || name == "failed") {
    if (!toolUseId.empty() && !contains(session.startedCommands, toolUseId)) {
      // Its "command" is still on the way; it takes the result when it comes.
      keepRecent(session.earlyResults, std::pair(toolUseId, name == "passed"));
      return;
    }
    if (held == Activity::command || activity == Activity::command) {
      pendingResult = name == "passed";
      commandRunning = false;
    }
    poke();
  } else if (name == "agents" || name == "agentsback") {
    queueAgentTrip(name == "agents");
    poke();
  }
}

void AppDelegate::endAllAttention() {
  needsAttention = false;
  for (auto& [key, session] : sessions)
    session.askedForAttention = false;
}

// A flood of agent signals must not keep the pet running errands for hours: past the cap a
// trip in the same direction as the last queued one adds nothing, and one in the other
// direction takes the last one's place, so the queue still ends the way the signals did.
void AppDelegate::queueAgentTrip(bool out) {
  if (agentTrips.size() < maxAgentTrips) {
    agentTrips.push_back(out);
  } else {
    agentTrips.back() = out;
  }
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
