#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/Surface.h"
#include "platform/linux/BusConnection.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace pimsel {

// The pet as a status icon in the panel: a StatusNotifierItem on the session bus whose icon is
// the frame on show, at 24 and 48 pixels high. Activating the item is a press; its menu (a
// com.canonical.dbusmenu at "/MenuBar") offers Quit.
//
// While no StatusNotifierWatcher (the panel's side) is on the bus, the pet is shown by a
// fallback surface instead, made when it is first needed, and `notice` is told why, once; a
// watcher that appears later gets the item registered and the fallback is closed. Bus
// callbacks run on GLib's default main context.
class TraySurface final : public Surface {
 public:
  using FallbackMaker = std::function<std::unique_ptr<Surface>()>;
  using Notice = std::function<void(const std::string& line)>;

  // `bus` should be GLib's shared session-bus connection, the one the menu library serves on:
  // a panel looks for the menu beside the item. `quit` runs when the user chooses Quit; without
  // `notice` the reason for a fallback goes to standard error.
  TraySurface(ConnectionPtr bus, FallbackMaker makeFallback, Notice notice = {},
              std::function<void()> quit = {});
  ~TraySurface() override;
  TraySurface(const TraySurface&) = delete;
  TraySurface& operator=(const TraySurface&) = delete;

  void show(const ImageRef& frame) override;
  void setPressHandler(std::function<void()> handler) override;

  // The bus name the item is published under.
  const std::string& busName() const { return m_busName; }

 private:
  struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
  };
  using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
  struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  };
  using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

  // A frame as the panel gets it. The entry keeps its image alive, so the address it is keyed
  // on cannot be reused by another image while the entry exists.
  struct CachedIcon {
    ImageRef image;
    BytesPtr pixels;     // every size's pixels back to back, to tell frames apart
    VariantPtr pixmaps;  // the IconPixmap value, a(iiay)
  };

  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError** error, gpointer self);
  static void onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
  static void onRegistered(GObject* source, GAsyncResult* result, gpointer self);
  static void onQuitChosen(DbusmenuMenuitem*, unsigned timestamp, gpointer self);
  static void onQuitFlushed(GObject* source, GAsyncResult* result, gpointer self);

  void publish();
  void publishMenu();
  void registerWithWatcher();
  void useFallback(const std::string& why);
  const CachedIcon& iconFor(const ImageRef& frame);

  ConnectionPtr m_bus;
  FallbackMaker m_makeFallback;
  Notice m_notice;
  std::function<void()> m_quit;
  std::string m_busName;
  unsigned m_objectId = 0;
  unsigned m_watchId = 0;
  GCancellable* m_cancellable = nullptr;
  bool m_saidNoWatcher = false;
  DbusmenuServer* m_menuServer = nullptr;
  DbusmenuMenuitem* m_menuRoot = nullptr;
  DbusmenuMenuitem* m_quitItem = nullptr;
  unsigned m_quitIdle = 0;

  std::unique_ptr<Surface> m_fallback;
  std::function<void()> m_pressHandler;

  // Least recently shown last; bounded so that a long run keeps a steady footprint.
  std::list<CachedIcon> m_cache;
  std::unordered_map<const Image*, std::list<CachedIcon>::iterator> m_cacheIndex;
  ImageRef m_current;
  BytesPtr m_currentPixels;
  VariantPtr m_currentPixmaps;
};

}  // namespace pimsel
