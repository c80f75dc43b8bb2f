#include "platform/linux/CachedIdleAnswer.h"

#include <utility>
#include <vector>

namespace pimsel {

namespace {

constexpr int callTimeoutMs = 2000;

}  // namespace

CachedIdleAnswer::CachedIdleAnswer(std::vector<Question> questions, double refreshSeconds)
    : m_questions(std::move(questions)),
      m_refreshSeconds(refreshSeconds),
      m_cancellable(g_cancellable_new()) {}

CachedIdleAnswer::~CachedIdleAnswer() {
  // A pending call then ends as cancelled and leaves this object alone.
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
  if (m_connection) g_object_unref(m_connection);
}

void CachedIdleAnswer::start(GDBusConnection* connection) {
  if (m_connection) g_object_unref(m_connection);
  m_connection = G_DBUS_CONNECTION(g_object_ref(connection));
  if (m_state == IdleSourceState::asking) m_question = 0;
  m_asking = false;
  ask();
}

double CachedIdleAnswer::idleSeconds() {
  if (m_state != IdleSourceState::answers) return 0;
  const double now = monotonicSeconds();
  if (!m_asking && now - m_askedAt > m_refreshSeconds) ask();
  return m_idleSince ? now - *m_idleSince : 0;
}

void CachedIdleAnswer::ask() {
  if (!m_connection || m_asking || m_question >= m_questions.size()) return;
  if (g_dbus_connection_is_closed(m_connection)) return;
  m_asking = true;
  m_askedAt = monotonicSeconds();
  const Question& q = m_questions[m_question];
  g_dbus_connection_call(m_connection, q.service, q.path.c_str(), q.interface, q.method,
                         q.parameters ? q.parameters() : nullptr, G_VARIANT_TYPE(q.replyType),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, m_cancellable,
                         &CachedIdleAnswer::onReply, this);
}

void CachedIdleAnswer::onReply(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);  // the reader is gone: touch nothing
    return;
  }
  auto* self = static_cast<CachedIdleAnswer*>(data);
  self->m_asking = false;
  std::optional<double> idle;
  if (reply) {
    idle = self->m_questions[self->m_question].idleSeconds(reply);
    g_variant_unref(reply);
  } else {
    g_error_free(error);
  }
  if (idle) {
    self->m_state = IdleSourceState::answers;
    self->m_idleSince = self->m_askedAt - *idle;
    return;
  }
  // Once a question has been answered, a failure makes the idle time unknown (0, so the pet
  // stays awake) until the next answer; before that the next way of asking is tried, and
  // when none is left the service cannot tell.
  if (self->m_state == IdleSourceState::answers) {
    self->m_idleSince.reset();
    return;
  }
  if (++self->m_question < self->m_questions.size()) {
    self->ask();
  } else {
    self->m_state = IdleSourceState::silent;
  }
}

}  // namespace pimsel
