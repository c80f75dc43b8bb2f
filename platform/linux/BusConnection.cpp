/*
 * Finds the address of a session or system message bus and opens a private GDBus connection to it
 * within a time limit. Both ways of connecting resolve the address with `busAddress` first and
 * give up at once when there is none. The blocking one hands the handshake to a detached thread
 * and waits on a condition variable; the background one uses GIO's asynchronous call plus a main
 * loop timer, and whichever finishes first reports the result. In both, state shared through smart
 * pointers lets the slower side end harmlessly after the caller has gone.
 */
#include "platform/linux/BusConnection.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace pimsel {

namespace {

const char* busName(Bus bus) {
  return bus == Bus::session ? "session" : "system";
}

// Error texts end up on one line of standard error.
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// An empty variable counts as unset. With XDG_RUNTIME_DIR=/run/user/1000 and no explicit address,
// the result is unix:path=/run/user/1000/bus, provided that socket exists.
std::optional<std::string> sessionBusAddress(std::string& error) {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return std::string(address);
  const char* runtimeDir = g_getenv("XDG_RUNTIME_DIR");
  if (!runtimeDir || !*runtimeDir) {
    error = "no session bus: DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR are unset";
    return std::nullopt;
  }
  std::string socket = std::string(runtimeDir) + "/bus";
  if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) {
    error = "no session bus: DBUS_SESSION_BUS_ADDRESS is unset and " + socket + " does not exist";
    return std::nullopt;
  }
  // Characters with a meaning in D-Bus addresses must be percent-encoded: a ':' in the directory
  // becomes %3A. The error text above keeps the plain path.
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string found = std::string("unix:path=") + escaped;
  g_free(escaped);
  return found;
}

// Shared with the connecting thread, which may finish after the caller gave up on it.
struct ConnectAttempt {
  std::mutex mutex;
  std::condition_variable finished;
  // Guarded by `mutex` like `connection` and `error`; it tells a finished attempt from a spurious
  // wakeup.
  bool done = false;
  // Owned here until the waiting caller takes it out. If nobody does, the destructor drops it
  // together with the last reference to the attempt.
  GDBusConnection* connection = nullptr;
  std::string error;
  GCancellable* cancellable = g_cancellable_new();

  ~ConnectAttempt() {
    if (connection) g_object_unref(connection);
    g_object_unref(cancellable);
  }
};

}  // namespace

std::optional<std::string> busAddress(Bus bus, std::string& error) {
  if (bus == Bus::session) return sessionBusAddress(error);
  GError* gerror = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &gerror);
  if (!address) {
    error = "no system bus: " + takeDBusErrorMessage(gerror);
    return std::nullopt;
  }
  std::string found = address;
  g_free(address);
  return found;
}

// One background attempt, owned by the caller. The pending GIO call holds just a weak reference,
// so dropping the shared pointer really ends the attempt, and `m_done` runs at most once.
class BusConnectAttempt {
 public:
  BusConnectAttempt(std::function<void(ConnectionPtr, std::string)> done, Bus bus)
      : m_done(std::move(done)), m_bus(bus) {}
  ~BusConnectAttempt() {
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
    if (m_timer) g_source_remove(m_timer);
  }
  BusConnectAttempt(const BusConnectAttempt&) = delete;
  BusConnectAttempt& operator=(const BusConnectAttempt&) = delete;

  void start(const std::string& address, std::chrono::milliseconds timeout,
             const std::shared_ptr<BusConnectAttempt>& self) {
    // The timer gets a bare `this`, which is why the destructor has to remove it.
    m_timer = g_timeout_add(static_cast<guint>(timeout.count()), onTimeout, this);
    m_timeoutText = std::string("the ") + busName(m_bus) + " bus at " + address +
                    " did not answer within " + std::to_string(timeout.count()) + " ms";
    // GIO calls back even after cancellation, possibly when the attempt is gone. The weak
    // reference therefore lives on the heap, and `onConnected` frees it.
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, m_cancellable, onConnected, new std::weak_ptr<BusConnectAttempt>(self));
  }

 private:
  // `done` may drop the attempt: nothing of it is touched afterwards.
  void finish(ConnectionPtr connection, std::string error) {
    // Moving the callback out first marks the attempt as finished for a late `onConnected`, and
    // keeps the callable alive if running it destroys the attempt.
    auto done = std::exchange(m_done, nullptr);
    if (m_timer) g_source_remove(std::exchange(m_timer, 0));
    g_cancellable_cancel(m_cancellable);
    if (done) done(std::move(connection), std::move(error));
  }

  static gboolean onTimeout(gpointer data) {
    auto* attempt = static_cast<BusConnectAttempt*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so the id is cleared before `finish` could
    // remove it too.
    attempt->m_timer = 0;
    attempt->finish(nullptr, attempt->m_timeoutText);
    return G_SOURCE_REMOVE;
  }

  static void onConnected(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<BusConnectAttempt>> weak(
        static_cast<std::weak_ptr<BusConnectAttempt>*>(data));
    GError* gerror = nullptr;
    // The result is collected before looking at the attempt, so that a connection arriving too
    // late is still released.
    ConnectionPtr connection(g_dbus_connection_new_for_address_finish(result, &gerror));
    const std::shared_ptr<BusConnectAttempt> attempt = weak->lock();
    if (!attempt || !attempt->m_done) {
      if (gerror) g_error_free(gerror);
      return;  // abandoned or timed out: the connection, if any, closes here
    }
    std::string error;
    if (!connection) {
      error = std::string("cannot connect to the ") + busName(attempt->m_bus) +
              " bus: " + takeDBusErrorMessage(gerror);
    } else if (gerror) {
      g_error_free(gerror);
    }
    attempt->finish(std::move(connection), std::move(error));
  }

  std::function<void(ConnectionPtr, std::string)> m_done;
  Bus m_bus;
  std::string m_timeoutText;
  GCancellable* m_cancellable = g_cancellable_new();
  guint m_timer = 0;
};

PendingConnection connectToBusLater(Bus bus, std::chrono::milliseconds timeout,
                                    std::function<void(ConnectionPtr, std::string)> done,
                                    std::string& error) {
  std::optional<std::string> address = busAddress(bus, error);
  if (!address) return nullptr;
  auto attempt = std::make_shared<BusConnectAttempt>(std::move(done), bus);
  attempt->start(*address, timeout, attempt);
  return attempt;
}

std::string takeDBusErrorMessage(GError* error) {
  g_dbus_error_strip_remote_error(error);
  // The text is copied before the error that owns it is freed; `error` must not be null.
  std::string message = oneLine(error->message);
  g_error_free(error);
  return message;
}

ConnectionPtr connectToBus(Bus bus, std::chrono::milliseconds timeout, std::string& error) {
  std::optional<std::string> address = busAddress(bus, error);
  if (!address) return nullptr;

  // GDBus has no timeout for the handshake, so it runs on a thread of its own that can be
  // cancelled. Made off the main thread, the connection still reports to the default context.
  auto attempt = std::make_shared<ConnectAttempt>();
  try {
    // The lambda holds its own copies of the pointer and the address, because the detached thread
    // can outlive this call.
    std::thread([attempt, address = *address] {
      GError* gerror = nullptr;
      GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, attempt->cancellable, &gerror);
      // Locked after the blocking connect, not before it; otherwise the waiting caller could not
      // get the mutex back when its timeout passes.
      std::lock_guard lock(attempt->mutex);
      attempt->connection = connection;
      if (gerror) attempt->error = takeDBusErrorMessage(gerror);
      attempt->done = true;
      attempt->finished.notify_one();
    }).detach();
  } catch (const std::system_error& e) {
    error = std::string("cannot connect to the ") + busName(bus) + " bus: " + e.what();
    return nullptr;
  }

  std::unique_lock lock(attempt->mutex);
  // The predicate also covers a thread that finished before the wait began, whose notification
  // nobody heard.
  if (!attempt->finished.wait_for(lock, timeout, [&] { return attempt->done; })) {
    // The thread is not joined: cancelling makes its connect call return, and it then releases its
    // share of the attempt.
    g_cancellable_cancel(attempt->cancellable);
    error = std::string("the ") + busName(bus) + " bus at " + *address + " did not answer within " +
            std::to_string(timeout.count()) + " ms";
    return nullptr;
  }
  if (!attempt->connection) {
    error = std::string("cannot connect to the ") + busName(bus) + " bus: " + attempt->error;
    return nullptr;
  }
  // Leaving null behind hands the reference to the caller; otherwise the attempt's destructor
  // would release it a second time.
  return ConnectionPtr(std::exchange(attempt->connection, nullptr));
}

}  // namespace pimsel
