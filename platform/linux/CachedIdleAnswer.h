#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/IdleSourceState.h"

namespace pimsel {

// The idle time from a bus service that only answers when asked (the screen saver's
// GetSessionIdleTime, logind's IdleHint). The question goes out in the background when the
// last answer is older than `refreshSeconds`, only when someone wants the idle time, and
// the answer is kept; in between the idle time grows with the clock. Nothing blocks.
class CachedIdleAnswer {
 public:
  struct Question {
    const char* service;
    std::string path;
    const char* interface;
    const char* method;
    std::function<GVariant*()> parameters;  // may be null, for none
    const char* replyType;
    // The idle seconds in a reply; none when the reply tells nothing usable.
    std::function<std::optional<double>(GVariant* reply)> idleSeconds;
  };

  CachedIdleAnswer(std::vector<Question> questions, double refreshSeconds);
  ~CachedIdleAnswer();
  CachedIdleAnswer(const CachedIdleAnswer&) = delete;
  CachedIdleAnswer& operator=(const CachedIdleAnswer&) = delete;

  // Asks on `connection`, trying the questions in order until one is answered.
  void start(GDBusConnection* connection);
  IdleSourceState state() const { return m_state; }
  // The last answer grown by the time since; asks again in the background when it is stale.
  double idleSeconds();

 private:
  void ask();
  static void onReply(GObject* source, GAsyncResult* result, gpointer self);

  std::vector<Question> m_questions;
  double m_refreshSeconds;
  GCancellable* m_cancellable = nullptr;
  GDBusConnection* m_connection = nullptr;
  IdleSourceState m_state = IdleSourceState::asking;
  std::size_t m_question = 0;  // the one being asked, or the one that answered
  bool m_asking = false;
  double m_askedAt = 0;  // monotonic seconds
  std::optional<double> m_idleSince;
};

}  // namespace pimsel
