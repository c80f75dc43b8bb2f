#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/SystemEvents.h"
#include "platform/linux/BusConnection.h"
#include "platform/linux/BusSignalReader.h"

namespace pimsel {

// Hook signals, screen lock and wake from the session bus and from logind on the system bus.
// Every handler runs from the default GMainContext. A missing bus or service costs one line
// on standard error per cause and nothing else.
class DBusSystemEvents final : public SystemEvents {
 public:
  DBusSystemEvents() = default;
  ~DBusSystemEvents() override;
  DBusSystemEvents(const DBusSystemEvents&) = delete;
  DBusSystemEvents& operator=(const DBusSystemEvents&) = delete;

  bool subscribeHookSignals(const std::string& prefix, const std::vector<std::string>& names,
                            HookHandler handler) override;
  void subscribeScreenLock(std::function<void(bool locked)> handler) override;
  void subscribeWake(std::function<void()> handler) override;

  // Connects again to a bus that was missing or went away and renews its subscriptions, and
  // looks for the logind session again if it was not found. Quiet; meant for a slow tick.
  void retryIfDisconnected();

  // Whether no connection attempt or logind lookup is still out. Nothing here ever blocks:
  // connections open and logind answers in the background, and a bus that does not answer
  // within a second counts as missing until a later retry.
  bool settled() const;

 private:
  // One bus connection and the subscriptions made on it.
  struct BusLink {
    Bus bus = Bus::session;
    ConnectionPtr connection;
    std::vector<guint> subscriptions;
    // What is lost while the bus is away; named by the first subscription that needed it.
    std::string lostWhat;
    bool failureReported = false;
    PendingConnection pending;
  };

  static bool isAlive(const BusLink& link);
  // Starts connecting `link` unless it is alive or on its way; says once on standard error
  // what is lost if it cannot. False when no bus can be reached at all right now.
  bool ensureConnected(BusLink& link, const char* lostWhat);
  void connected(BusLink& link, ConnectionPtr connection, const std::string& error);
  void reportFailure(BusLink& link, const std::string& error);
  void dropConnection(BusLink& link);
  // Replaces the link's subscriptions with one for every handler that needs its bus.
  void resubscribe(BusLink& link);
  void findLogindSession();
  void watchLogind(GDBusConnection* connection);
  void unwatchLogind();
  static void onLogindAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                               gpointer self);
  static void onLogindVanished(GDBusConnection* connection, const gchar* name, gpointer self);
  static void onSessionId(GObject* source, GAsyncResult* result, gpointer self);
  static void onSessionPath(GObject* source, GAsyncResult* result, gpointer self);
  void logindSessionFailed(const std::string& why);
  void reportLock(bool locked);

  // Opens the hook signals' own connection unless it is open; false, said once, when no
  // session bus is known.
  bool ensureHookReader();
  void hookReaderLost(const std::string& why);
  void hookSignal(GDBusMessage* signal);
  static void onScreenSaverSignal(GDBusConnection*, const gchar* sender, const gchar* path,
                                  const gchar* interface, const gchar* member, GVariant* parameters,
                                  gpointer self);
  static void onLogindSessionSignal(GDBusConnection*, const gchar* sender, const gchar* path,
                                    const gchar* interface, const gchar* member,
                                    GVariant* parameters, gpointer self);
  static void onPrepareForSleep(GDBusConnection*, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* member, GVariant* parameters,
                                gpointer self);

  BusLink m_session{Bus::session, {}, {}, {}, false, {}};
  BusLink m_system{Bus::system, {}, {}, {}, false, {}};

  // Hook signals come many a minute while the assistant works: they have a connection of
  // their own, read on the main loop, so each wakes one thread instead of two.
  std::unique_ptr<BusSignalReader> m_hookReader;
  bool m_hookFailureReported = false;
  std::string m_hookPrefix;
  std::string m_hookInterface;
  std::unordered_set<std::string> m_hookNames;
  HookHandler m_hookHandler;

  std::function<void(bool)> m_lockHandler;
  bool m_locked = false;
  // Our logind session's object path; empty until found.
  std::string m_logindSession;
  bool m_logindSessionReported = false;
  // Cancels the logind lookup that is out, if any; renewed for each lookup.
  GCancellable* m_lookup = nullptr;
  // logind is asked for our session only while it owns its name: on a system without it
  // every question would be an error round trip waking two threads.
  guint m_logindWatch = 0;
  bool m_logindPresent = false;

  std::function<void()> m_wakeHandler;
};

}  // namespace pimsel
