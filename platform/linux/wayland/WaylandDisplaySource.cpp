#include "platform/linux/wayland/WaylandDisplaySource.h"

#include <glib.h>
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

namespace pimsel {
namespace {

constexpr auto watchedConditions = GIOCondition(G_IO_IN | G_IO_ERR | G_IO_HUP);

// Reads the events waiting on the connection into its queue, if any, without blocking. An
// error stays on the display, where check() finds it.
void readPending(wl_display* display) {
  // Events already queued: they are dispatched first, and this reading can wait.
  if (wl_display_prepare_read(display) != 0) return;
  pollfd entry{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
  if (::poll(&entry, 1, 0) > 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
}

// GLib allocates this struct as raw memory: it holds only plain fields.
struct DisplaySource {
  GSource base;
  WaylandDisplaySource* owner;
  wl_display* display;
  gpointer fdTag;
};

}  // namespace

static GSourceFuncs displaySourceFuncs;

WaylandDisplaySource::WaylandDisplaySource(wl_display* display, std::function<void()> lost)
    : m_display(display), m_lost(std::move(lost)) {
  displaySourceFuncs.prepare = &WaylandDisplaySource::prepare;
  displaySourceFuncs.check = &WaylandDisplaySource::check;
  displaySourceFuncs.dispatch = &WaylandDisplaySource::dispatch;
  m_source = g_source_new(&displaySourceFuncs, sizeof(DisplaySource));
  auto* source = reinterpret_cast<DisplaySource*>(m_source);
  source->owner = this;
  source->display = display;
  source->fdTag = g_source_add_unix_fd(m_source, wl_display_get_fd(display), watchedConditions);
  g_source_attach(m_source, nullptr);
}

WaylandDisplaySource::~WaylandDisplaySource() {
  if (m_source) {
    g_source_destroy(m_source);
    g_source_unref(m_source);
  }
}

int WaylandDisplaySource::prepare(GSource* base, int* timeout) {
  auto* source = reinterpret_cast<DisplaySource*>(base);
  *timeout = -1;
  // Events already read (during a roundtrip, say) never wake poll(): dispatch them first.
  if (wl_display_dispatch_pending(source->display) < 0) return TRUE;
  // A full socket (EAGAIN) is flushed on a later turn; the requests stay queued meanwhile.
  if (wl_display_flush(source->display) < 0 && errno != EAGAIN) return TRUE;
  return FALSE;
}

int WaylandDisplaySource::check(GSource* base) {
  auto* source = reinterpret_cast<DisplaySource*>(base);
  return g_source_query_unix_fd(base, source->fdTag) != 0 ||
         wl_display_get_error(source->display) != 0;
}

void WaylandDisplaySource::readWithoutWaiting() {
  if (m_source) readPending(m_display);
}

void WaylandDisplaySource::stayQuietFor(std::chrono::milliseconds quiet) {
  if (!m_source) return;
  auto* source = reinterpret_cast<DisplaySource*>(m_source);
  if (!m_quiet) g_source_modify_unix_fd(m_source, source->fdTag, GIOCondition(0));
  m_quiet = true;
  g_source_set_ready_time(m_source,
                          g_get_monotonic_time() + std::chrono::microseconds(quiet).count());
}

int WaylandDisplaySource::dispatch(GSource* base, int (*)(void*), void*) {
  auto* source = reinterpret_cast<DisplaySource*>(base);
  WaylandDisplaySource* self = source->owner;
  if (self->m_quiet && g_source_get_ready_time(base) != -1 &&
      g_source_get_ready_time(base) <= g_get_monotonic_time()) {
    // The quiet is over: watch the connection again and take what came meanwhile.
    self->m_quiet = false;
    g_source_set_ready_time(base, -1);
    g_source_modify_unix_fd(base, source->fdTag, watchedConditions);
    readPending(source->display);
  }
  const GIOCondition ready = g_source_query_unix_fd(base, source->fdTag);
  bool alive = wl_display_get_error(source->display) == 0;
  if (alive && (ready & G_IO_IN) != 0) {
    alive = wl_display_dispatch(source->display) >= 0;  // readable: reading does not block
  } else if (alive) {
    alive =
        (ready & (G_IO_ERR | G_IO_HUP)) == 0 && wl_display_dispatch_pending(source->display) >= 0;
  }
  if (alive) alive = wl_display_flush(source->display) >= 0 || errno == EAGAIN;
  if (alive) return G_SOURCE_CONTINUE;
  self->connectionLost();
  return G_SOURCE_REMOVE;
}

void WaylandDisplaySource::connectionLost() {
  g_source_unref(m_source);  // the main context drops the source itself on G_SOURCE_REMOVE
  m_source = nullptr;
  if (m_lost) m_lost();
}

}  // namespace pimsel
