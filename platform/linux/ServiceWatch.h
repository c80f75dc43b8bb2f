#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/AsyncBusLink.h"

namespace pimsel {

// Follows one service on a bus without ever starting it: tells when the service appears (its
// name gets an owner), when it sends one of the signals asked for, and when it goes (the name
// loses its owner, or the bus its connection). A follower thus reads a list once when the
// service comes and again only when the service says it changed. Everything arrives on the
// default GMainContext.
class ServiceWatch {
 public:
  // A signal to listen for, from the service's owner; a null path means any object.
  struct Signal {
    const char* interface;
    const char* member;
    const char* path = nullptr;
  };
  // Called on the service's appearance (with a null member and parameters) and on each
  // signal asked for.
  using Changed =
      std::function<void(GDBusConnection* connection, const char* member, GVariant* parameters)>;

  ServiceWatch(Bus bus, std::string service, std::vector<Signal> signals, Changed changed,
               std::function<void()> gone);
  ~ServiceWatch();
  ServiceWatch(const ServiceWatch&) = delete;
  ServiceWatch& operator=(const ServiceWatch&) = delete;

  // The connection while the bus is reached, else null; asking tries to reach it again now
  // and then. Call it on every probe tick.
  GDBusConnection* connection();

  const std::string& service() const { return m_service; }

 private:
  void attach(GDBusConnection* connection);
  void detach();
  static void onAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                         gpointer self);
  static void onVanished(GDBusConnection* connection, const gchar* name, gpointer self);
  static void onSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* member, GVariant* parameters,
                       gpointer self);

  std::string m_service;
  std::vector<Signal> m_signals;
  Changed m_changed;
  std::function<void()> m_gone;
  GDBusConnection* m_attached = nullptr;  // holds the connection the watch is on
  std::vector<guint> m_subscriptions;
  guint m_nameWatch = 0;
  bool m_present = false;
  AsyncBusLink m_bus;  // last: it may call back as soon as it is built
};

}  // namespace pimsel
