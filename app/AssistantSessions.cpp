/*
 * Helpers over the table of assistant sessions. Entries are made and dropped in `sessionFor`; the
 * rest judge one session or scan the table. The current time comes in as `now`, so no clock is
 * read here.
 */
#include "app/AssistantSessions.h"

#include <algorithm>

#include "app/SharedConstants.h"

namespace pimsel {

std::string usableId(std::string_view id) {
  if (id.size() > maxIdLength) return {};
  const bool control = std::any_of(id.begin(), id.end(), [](char c) {
    // Without the cast a signed char would turn UTF-8 bytes negative, and they would count as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  return control ? std::string() : std::string(id);
}

bool worksAt(const AssistantSession& session, Instant now) {
  // Work exactly `workingTimeout` old still counts.
  return session.working && !(now - session.lastWork > workingTimeout);
}

AssistantSession& sessionFor(AssistantSessions& sessions, const std::string& key, Instant now) {
  if (const auto found = sessions.find(key); found != sessions.end()) return found->second;
  // Runs only for a new key, but may then erase other entries: a reference from an earlier call
  // must not be used afterwards.
  std::erase_if(sessions, [now](const auto& entry) {
    return !worksAt(entry.second, now) && !entry.second.askedForAttention;
  });
  if (sessions.size() >= maxSessions) {
    const auto heard = [](const AssistantSession& s) {
      return std::max(s.lastWork, s.lastAttention);
    };
    // Ages by work and attention stamps; `lastHeard` plays no part.
    sessions.erase(std::min_element(
        sessions.begin(), sessions.end(),
        [&](const auto& a, const auto& b) { return heard(a.second) < heard(b.second); }));
  }
  return sessions[key];
}

bool anyAsksForAttention(const AssistantSessions& sessions) {
  return std::any_of(sessions.begin(), sessions.end(),
                     [](const auto& entry) { return entry.second.askedForAttention; });
}

std::optional<std::uint64_t> windowToBringForward(const AssistantSessions& sessions) {
  const AssistantSession* chosen = nullptr;
  const auto later = [](const AssistantSession& a, const AssistantSession& b) {
    // Sessions that never asked share `distantPast`, so `lastHeard` decides between them.
    if (a.lastAttention != b.lastAttention) return a.lastAttention > b.lastAttention;
    return a.lastHeard > b.lastHeard;
  };
  for (const auto& [key, session] : sessions)
    if (session.window && (!chosen || later(session, *chosen))) chosen = &session;
  return chosen ? chosen->window : std::nullopt;
}

void forgetWindow(AssistantSessions& sessions, std::uint64_t window) {
  // A session without a window compares unequal and stays as it is.
  for (auto& [key, session] : sessions)
    if (session.window == window) session.window.reset();
}

std::optional<Instant> latestWork(const AssistantSessions& sessions, Instant now) {
  std::optional<Instant> latest;
  for (const auto& [key, session] : sessions)
    if (worksAt(session, now) && (!latest || session.lastWork > *latest)) latest = session.lastWork;
  return latest;
}

}  // namespace pimsel
