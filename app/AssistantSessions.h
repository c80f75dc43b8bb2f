#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
  Instant lastHeard = distantPast;      // its last signal of any kind, as received
  // The moment of its last "done" event: its signals from before that moment came late.
  Instant doneAt = distantPast;
  // Tool uses whose "command" came, and results that came before their "command".
  std::deque<std::string> startedCommands;
  std::deque<std::pair<std::string, bool>> earlyResults;  // tool use id, passed
  // The desktop window it runs in, as its latest signal that named one said.
  std::optional<std::uint64_t> window;
};

// Sessions by id. "" is the anonymous session: signals that carry no id.
using AssistantSessions = std::map<std::string, AssistantSession, std::less<>>;

// Session and tool use ids are short; anything longer on the bus is not one.
inline constexpr std::size_t maxIdLength = 128;
// Sessions expire with the working lapse; this only bounds a flood of made-up ids.
inline constexpr std::size_t maxSessions = 32;
// Commands a session runs at once, at most, that the pet keeps track of.
inline constexpr std::size_t maxTrackedCommands = 8;

// `id` when it has at most `maxIdLength` bytes and no control character, else "" (for a
// session id: the anonymous session).
std::string usableId(std::string_view id);

// Whether `session` counts as working at `now`: it sent work, no "done" since, and its last
// work is within the working lapse.
bool worksAt(const AssistantSession& session, Instant now);

// The entry of `key`, made when missing. Sessions that neither work nor wait for the user,
// and were last heard longer ago than the working lapse, are dropped first; when the table
// is still full, the one heard from longest ago goes.
AssistantSession& sessionFor(AssistantSessions& sessions, const std::string& key, Instant now);

bool anyAsksForAttention(const AssistantSessions& sessions);

// Appends `item` to `list`, dropping the oldest beyond `maxTrackedCommands`.
template <typename T>
void keepRecent(std::deque<T>& list, T item) {
  list.push_back(std::move(item));
  if (list.size() > maxTrackedCommands) list.pop_front();
}

// The window a tap brings forward: that of the session that last asked for attention, else
// that of the session last heard from, among the sessions whose window is known.
std::optional<std::uint64_t> windowToBringForward(const AssistantSessions& sessions);

// Forgets `window` wherever it is kept (it has closed).
void forgetWindow(AssistantSessions& sessions, std::uint64_t window);

// The latest work stamp among the sessions that work at `now`; none when none works.
std::optional<Instant> latestWork(const AssistantSessions& sessions, Instant now);

}  // namespace pimsel
