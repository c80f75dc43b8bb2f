#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/linux/BusConnection.h"

namespace pimsel {

// A private connection to one bus, opened in the background so that a bus that hangs never
// holds up the main thread. When the bus is missing or goes away it is tried again, at most
// every few seconds, whenever the connection is asked for. It says nothing about a missing
// bus: the desktop events that share the bus report that once already. Results arrive on the
// default GMainContext.
class AsyncBusLink {
 public:
  // `onConnected` runs each time a new connection opens, to subscribe to signals on it.
  AsyncBusLink(Bus bus, std::function<void(GDBusConnection*)> onConnected);
  ~AsyncBusLink();
  AsyncBusLink(const AsyncBusLink&) = delete;
  AsyncBusLink& operator=(const AsyncBusLink&) = delete;

  // The open connection, or null while there is none (an attempt may then start).
  GDBusConnection* connection();

  // The bus address, looked up without starting any bus; empty when there is none.
  static std::string addressOf(Bus bus);

 private:
  void start();
  static void onConnected(GObject* source, GAsyncResult* result, gpointer self);

  Bus m_bus;
  std::function<void(GDBusConnection*)> m_onConnected;
  GCancellable* m_cancellable = nullptr;
  GDBusConnection* m_connection = nullptr;
  bool m_connecting = false;
  std::int64_t m_lastAttempt = 0;  // monotonic µs
};

}  // namespace pimsel
