#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace pimsel {

// What the pet keeps about one session of the assistant; several may work at once.
struct AssistantSession {
  bool working = false;
  Instant lastWork = distantPast;  // its last "working" or activity signal
  bool askedForAttention = false;
  Instant lastAttention = distantPast;  // its last "attention" or "question" signal
};

// Sessions by id. "" is the anonymous session: signals that carry no id.
using AssistantSessions = std::map<std::string, AssistantSession, std::less<>>;

// Session ids are short (the tool uses UUIDs); anything else on the bus is not one.
inline constexpr std::size_t maxSessionIdLength = 128;
// Sessions expire with the working lapse; this only bounds a flood of made-up ids.
inline constexpr std::size_t maxSessions = 32;

// The key of the session that `id` names: the id when it has at most `maxSessionIdLength`
// bytes and no control character, else "" (the anonymous session).
std::string sessionKey(std::string_view id);

// Whether `session` counts as working at `now`: it sent work, no "done" since, and its last
// work is within the working lapse.
bool worksAt(const AssistantSession& session, Instant now);

// The entry of `key`, made when missing. Sessions that neither work nor wait for the user
// are dropped first; when the table is still full, the one heard from longest ago goes.
AssistantSession& sessionFor(AssistantSessions& sessions, const std::string& key, Instant now);

bool anyAsksForAttention(const AssistantSessions& sessions);

// The latest work stamp among the sessions that work at `now`; none when none works.
std::optional<Instant> latestWork(const AssistantSessions& sessions, Instant now);

}  // namespace pimsel
