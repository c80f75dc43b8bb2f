#include "platform/linux/wayland/WaylandDisplaySource.h"

#include <glib.h>
#include <wayland-client.h>

#include <cerrno>

namespace pimsel {
namespace {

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
  source->fdTag = g_source_add_unix_fd(m_source, wl_display_get_fd(display),
                                       GIOCondition(G_IO_IN | G_IO_ERR | G_IO_HUP));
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

int WaylandDisplaySource::dispatch(GSource* base, int (*)(void*), void*) {
  auto* source = reinterpret_cast<DisplaySource*>(base);
  WaylandDisplaySource* self = source->owner;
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
