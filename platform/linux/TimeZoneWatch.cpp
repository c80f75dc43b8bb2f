#include "platform/linux/TimeZoneWatch.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/linux/SystemClock.h"

namespace pimsel {

namespace {

constexpr const char* timedateName = "org.freedesktop.timedate1";
constexpr const char* timedatePath = "/org/freedesktop/timedate1";
constexpr const char* systemZoneFile = "/etc/localtime";
constexpr const char* zoneFolder = "/usr/share/zoneinfo";

}  // namespace

TimeZoneWatch::TimeZoneWatch(std::vector<std::string> zoneFiles, Timedated timedated,
                             std::function<void()> onReload)
    : m_onReload(std::move(onReload)) {
  for (const std::string& path : zoneFiles) {
    // GLib watches the file's folder, so a zone file replaced by a rename (as timedated and
    // package managers do it) or a link pointed elsewhere is seen too.
    GFile* file = g_file_new_for_path(path.c_str());
    GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (!monitor) continue;
    g_signal_connect(monitor, "changed", G_CALLBACK(&TimeZoneWatch::onFileChanged), this);
    m_monitors.push_back(monitor);
  }
  if (timedated == Timedated::listen) {
    m_bus = std::make_unique<AsyncBusLink>(
        Bus::system, [this](GDBusConnection* connection) { subscribe(connection); });
  }
}

TimeZoneWatch::~TimeZoneWatch() {
  for (GFileMonitor* monitor : m_monitors) {
    g_signal_handlers_disconnect_by_data(monitor, this);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
  }
  if (m_subscribedOn) {
    g_dbus_connection_signal_unsubscribe(m_subscribedOn, m_subscription);
    g_object_unref(m_subscribedOn);
  }
}

void TimeZoneWatch::retryIfDisconnected() {
  if (m_bus) m_bus->connection();
}

std::vector<std::string> TimeZoneWatch::zoneFilesOfThisProcess() {
  const char* tz = std::getenv("TZ");
  if (!tz) return {systemZoneFile};
  std::string name = tz;
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  if (name.empty()) return {};
  if (name.front() == '/') return {name};
  // A relative name is looked up in the zone folder; when no such file exists, TZ spells out
  // the rule itself and nothing on disk can change it.
  const char* folder = std::getenv("TZDIR");
  const std::string path = std::string(folder && *folder ? folder : zoneFolder) + "/" + name;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return {path};
  return {};
}

void TimeZoneWatch::reloadZone() {
  // With TZ unset the C library looks at /etc/localtime again on every tzset(); with TZ set it
  // reloads only when TZ's text differs from last time, so it is told another zone first.
  // Overwriting a variable that exists keeps the environment's array as it is.
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    const std::string kept = tz;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ::setenv("TZ", kept.c_str(), 1);
  }
  ::tzset();
  noteTimeZoneChanged();
}

void TimeZoneWatch::subscribe(GDBusConnection* connection) {
  if (m_subscribedOn) {
    g_dbus_connection_signal_unsubscribe(m_subscribedOn, m_subscription);
    g_object_unref(m_subscribedOn);
  }
  m_subscribedOn = G_DBUS_CONNECTION(g_object_ref(connection));
  // Only timedated itself may announce a new zone: GDBus drops the signal from anyone else.
  m_subscription = g_dbus_connection_signal_subscribe(
      connection, timedateName, "org.freedesktop.DBus.Properties", "PropertiesChanged",
      timedatePath, timedateName, G_DBUS_SIGNAL_FLAGS_NONE, &TimeZoneWatch::onTimedateChanged, this,
      nullptr);
}

void TimeZoneWatch::reload() {
  reloadZone();
  if (m_onReload) m_onReload();
}

void TimeZoneWatch::onFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event,
                                  gpointer self) {
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) return;
  static_cast<TimeZoneWatch*>(self)->reload();
}

void TimeZoneWatch::onTimedateChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar*, GVariant*, gpointer self) {
  static_cast<TimeZoneWatch*>(self)->reload();
}

}  // namespace pimsel
