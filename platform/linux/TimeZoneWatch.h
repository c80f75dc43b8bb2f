#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/AsyncBusLink.h"

namespace pimsel {

// Follows the local time zone while the pet runs. The C library loads the zone once; after
// travelling or `timedatectl set-timezone` the night hours would follow the old zone until a
// restart. timedated's property changes on the system bus and a change of the zone file on
// disk both make the zone load again. Nothing here polls or wakes the loop on its own.
class TimeZoneWatch {
 public:
  enum class Timedated { listen, ignore };

  // Watches `zoneFiles` (see `zoneFilesOfThisProcess`) and, unless told to ignore it,
  // timedated. `onReload` runs after each reload.
  explicit TimeZoneWatch(std::vector<std::string> zoneFiles = zoneFilesOfThisProcess(),
                         Timedated timedated = Timedated::listen,
                         std::function<void()> onReload = {});
  ~TimeZoneWatch();
  TimeZoneWatch(const TimeZoneWatch&) = delete;
  TimeZoneWatch& operator=(const TimeZoneWatch&) = delete;

  // Connects again to a system bus that was missing or went away. Meant for a slow tick.
  void retryIfDisconnected();

  // The files the C library reads the zone from: /etc/localtime when TZ is unset, the file
  // TZ names (":/path", "/path" or a zone name such as "Europe/Berlin"), none for a rule
  // spelled out in TZ itself ("CET-1CEST") or an empty TZ (UTC).
  static std::vector<std::string> zoneFilesOfThisProcess();

  // Makes the C library read the zone again, also when TZ names a file.
  static void reloadZone();

 private:
  void subscribe(GDBusConnection* connection);
  void reload();
  static void onFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self);
  static void onTimedateChanged(GDBusConnection*, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* member, GVariant* parameters,
                                gpointer self);

  std::function<void()> m_onReload;
  std::vector<GFileMonitor*> m_monitors;
  std::unique_ptr<AsyncBusLink> m_bus;
  GDBusConnection* m_subscribedOn = nullptr;
  guint m_subscription = 0;
};

}  // namespace pimsel
