#include "platform/linux/TraySurface.h"

#include <cairo.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "render/Canvas.h"

namespace pimsel {
namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* menuPath = "/MenuBar";
constexpr int registerTimeoutMs = 5000;

// Panels are commonly 24 pixels high and twice that on dense screens; each icon is the frame at
// the largest whole number of pixels per cell that fits, so cells stay crisp squares.
constexpr std::array<int, 2> iconHeights{24, 48};
// Frames kept rendered: more than the longest loop has, at about 16 KB each.
constexpr std::size_t maxCachedIcons = 128;

constexpr const char* introspection = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate">
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewStatus"><arg type="s"/></signal>
  </interface>
</node>)XML";

GDBusInterfaceInfo* itemInterfaceInfo() {
  // Parsed once and kept for the life of the process.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  return node->interfaces[0];
}

int iconScale(int height) {
  return height / gridRows > 1 ? height / gridRows : 1;
}

std::size_t iconBytes() {
  std::size_t total = 0;
  for (int height : iconHeights) {
    const int scale = iconScale(height);
    total += std::size_t(gridCols * scale) * std::size_t(gridRows * scale) * 4;
  }
  return total;
}

// Paints `frame` at `scale` pixels per cell and appends its pixels to `out` as the panel wants
// them: A, R, G, B bytes, not premultiplied. cairo keeps native-endian premultiplied words.
void appendPixmap(const ImageRef& frame, int scale, std::vector<std::uint8_t>& out) {
  const int width = gridCols * scale;
  const int height = gridRows * scale;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const double pixelsPerPoint = scale / cellPt;
  cairo_scale(cr, pixelsPerPoint, pixelsPerPoint);
  frame->paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      unsigned r = (p >> 16) & 0xff;
      unsigned g = (p >> 8) & 0xff;
      unsigned b = p & 0xff;
      if (a != 0 && a != 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      out.insert(out.end(), {std::uint8_t(a), std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    }
  }
  cairo_surface_destroy(surface);
}

// A call to the bus itself whose answer nobody needs.
void callBus(GDBusConnection* bus, const char* method, GVariant* arguments) {
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
                         -1, nullptr, nullptr, nullptr);
}

GVariant* emptyPixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

TraySurface::TraySurface(ConnectionPtr bus, FallbackMaker makeFallback, Notice notice,
                         std::function<void()> quit)
    : m_bus(std::move(bus)),
      m_makeFallback(std::move(makeFallback)),
      m_notice(std::move(notice)),
      m_quit(std::move(quit)),
      m_cancellable(g_cancellable_new()) {
  static int instances = 0;
  m_busName =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++instances);
  publishMenu();
  publish();
}

TraySurface::~TraySurface() {
  if (m_quitIdle) g_source_remove(m_quitIdle);
  if (m_quitItem) g_signal_handlers_disconnect_by_data(m_quitItem, this);
  if (m_menuServer) g_object_unref(m_menuServer);
  if (m_quitItem) g_object_unref(m_quitItem);
  if (m_menuRoot) g_object_unref(m_menuRoot);
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
  if (m_watchId) g_bus_unwatch_name(m_watchId);
  // Dropped at once rather than when the last pending call lets go of the connection.
  if (m_objectId && !g_dbus_connection_is_closed(m_bus.get())) {
    callBus(m_bus.get(), "ReleaseName", g_variant_new("(s)", m_busName.c_str()));
  }
  if (m_objectId) g_dbus_connection_unregister_object(m_bus.get(), m_objectId);
}

void TraySurface::publish() {
  static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {}};
  GError* error = nullptr;
  m_objectId = g_dbus_connection_register_object(m_bus.get(), itemPath, itemInterfaceInfo(),
                                                 &vtable, this, nullptr, &error);
  if (!m_objectId) {
    useFallback("cannot publish the status icon: " + takeDBusErrorMessage(error));
    return;
  }
  // The name request goes out before any registration on the same connection, so the watcher
  // never hears of a name that is not ours yet. The bus drops the name with the connection.
  callBus(m_bus.get(), "RequestName",
          g_variant_new("(su)", m_busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE));
  m_watchId =
      g_bus_watch_name_on_connection(m_bus.get(), watcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     onWatcherAppeared, onWatcherVanished, this, nullptr);
}

// The menu goes out before the item, so a panel that reads the item finds the menu.
void TraySurface::publishMenu() {
  m_menuServer = dbusmenu_server_new(menuPath);
  m_menuRoot = dbusmenu_menuitem_new();
  m_quitItem = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(m_quitItem, DBUSMENU_MENUITEM_PROP_LABEL, "Quit");
  g_signal_connect(m_quitItem, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(onQuitChosen),
                   this);
  dbusmenu_menuitem_child_append(m_menuRoot, m_quitItem);
  dbusmenu_server_set_root(m_menuServer, m_menuRoot);
}

// The menu answers the panel after this returns; the pet ends only once that answer has left,
// so the panel is not left waiting for a reply from a process that is gone.
void TraySurface::onQuitChosen(DbusmenuMenuitem*, unsigned, gpointer self) {
  auto* tray = static_cast<TraySurface*>(self);
  if (tray->m_quitIdle) return;
  tray->m_quitIdle = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* surface = static_cast<TraySurface*>(data);
        surface->m_quitIdle = 0;
        g_dbus_connection_flush(surface->m_bus.get(), surface->m_cancellable, onQuitFlushed,
                                surface);
        return G_SOURCE_REMOVE;
      },
      tray);
}

void TraySurface::onQuitFlushed(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  g_dbus_connection_flush_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (cancelled) return;  // the surface is gone
  auto* tray = static_cast<TraySurface*>(self);
  if (tray->m_quit) tray->m_quit();
}

void TraySurface::show(const ImageRef& frame) {
  if (!frame) return;
  if (m_fallback) m_fallback->show(frame);
  if (frame == m_current) return;
  const CachedIcon& icon = iconFor(frame);
  m_current = frame;
  // Frames of a loop often repeat pixels under another image; the panel refetches the whole
  // icon on every signal, so only a real change is announced.
  if (m_currentPixels && g_bytes_equal(m_currentPixels.get(), icon.pixels.get())) return;
  m_currentPixels.reset(g_bytes_ref(icon.pixels.get()));
  m_currentPixmaps.reset(g_variant_ref(icon.pixmaps.get()));
  g_dbus_connection_emit_signal(m_bus.get(), nullptr, itemPath, itemInterface, "NewIcon", nullptr,
                                nullptr);
}

void TraySurface::setPressHandler(std::function<void()> handler) {
  m_pressHandler = std::move(handler);
  if (m_fallback) m_fallback->setPressHandler(m_pressHandler);
}

const TraySurface::CachedIcon& TraySurface::iconFor(const ImageRef& frame) {
  if (auto found = m_cacheIndex.find(frame.get()); found != m_cacheIndex.end()) {
    m_cache.splice(m_cache.begin(), m_cache, found->second);
    return m_cache.front();
  }

  auto* pixels = new std::vector<std::uint8_t>();
  pixels->reserve(iconBytes());
  for (int height : iconHeights)
    appendPixmap(frame, iconScale(height), *pixels);
  BytesPtr bytes(g_bytes_new_with_free_func(
      pixels->data(), pixels->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, pixels));

  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  std::size_t offset = 0;
  for (int height : iconHeights) {
    const int scale = iconScale(height);
    const std::size_t size = std::size_t(gridCols * scale) * std::size_t(gridRows * scale) * 4;
    GBytes* slice = g_bytes_new_from_bytes(bytes.get(), offset, size);
    g_variant_builder_add(&builder, "(ii@ay)", gridCols * scale, gridRows * scale,
                          g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, slice, TRUE));
    g_bytes_unref(slice);
    offset += size;
  }
  VariantPtr pixmaps(g_variant_ref_sink(g_variant_builder_end(&builder)));

  m_cache.push_front(CachedIcon{frame, std::move(bytes), std::move(pixmaps)});
  m_cacheIndex.emplace(frame.get(), m_cache.begin());
  // The icon just added is at the front, so the one returned is never the one dropped.
  while (m_cache.size() > maxCachedIcons) {
    m_cacheIndex.erase(m_cache.back().image.get());
    m_cache.pop_back();
  }
  return m_cache.front();
}

void TraySurface::registerWithWatcher() {
  g_dbus_connection_call(m_bus.get(), watcherName, watcherPath, watcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", m_busName.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, registerTimeoutMs, m_cancellable,
                         onRegistered, this);
}

void TraySurface::useFallback(const std::string& why) {
  if (!m_saidNoWatcher) {
    m_saidNoWatcher = true;
    const std::string line = why + "; showing the pet outside the panel";
    if (m_notice) {
      m_notice(line);
    } else {
      std::fprintf(stderr, "pimsel: %s\n", line.c_str());
    }
  }
  if (m_fallback || !m_makeFallback) return;
  m_fallback = m_makeFallback();
  if (!m_fallback) return;
  m_fallback->setPressHandler(m_pressHandler);
  if (m_current) m_fallback->show(m_current);
}

void TraySurface::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                               gpointer self) {
  auto* tray = static_cast<TraySurface*>(self);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The other methods (the secondary click, the context menu, the wheel) have nothing to do.
  if (g_strcmp0(method, "Activate") == 0 && tray->m_pressHandler) tray->m_pressHandler();
}

GVariant* TraySurface::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer self) {
  auto* tray = static_cast<TraySurface*>(self);
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string("pimsel");
  if (name == "Title") return g_variant_new_string("Pimsel");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "IconName") return g_variant_new_string("");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menuPath);
  if (name == "IconPixmap") {
    return tray->m_currentPixmaps ? g_variant_ref(tray->m_currentPixmaps.get()) : emptyPixmaps();
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

void TraySurface::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<TraySurface*>(self)->registerWithWatcher();
}

void TraySurface::onWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<TraySurface*>(self)->useFallback("no StatusNotifierWatcher on the session bus");
}

void TraySurface::onRegistered(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  if (reply) g_variant_unref(reply);
  // A cancelled call means the surface is gone.
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  auto* tray = static_cast<TraySurface*>(self);
  if (error) {
    tray->useFallback("the StatusNotifierWatcher refused the pet: " + takeDBusErrorMessage(error));
    return;
  }
  tray->m_fallback.reset();
}

}  // namespace pimsel
