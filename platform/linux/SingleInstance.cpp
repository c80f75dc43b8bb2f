#include "platform/linux/SingleInstance.h"

#include <signal.h>
#include <unistd.h>

#include <thread>
#include <utility>

namespace pimsel {
namespace {

constexpr const char* petName = "com.pimsel";
constexpr const char* petPath = "/com/pimsel";
constexpr const char* petInterface = "com.pimsel.Pet";
// Start-up waits this long for the bus at most; a pet must come up even when the bus hangs.
constexpr std::chrono::milliseconds busTimeout{1000};
constexpr int callTimeoutMs = 2000;
constexpr auto quitPoll = std::chrono::milliseconds(20);

constexpr const char* introspection = R"XML(<node>
  <interface name="com.pimsel.Pet">
    <method name="Quit"/>
  </interface>
</node>)XML";

GDBusInterfaceInfo* petInterfaceInfo() {
  // Parsed once and kept for the life of the process.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  return node->interfaces[0];
}

// The `Quit` call waiting for the bus to say who made it.
struct PendingQuit {
  SingleInstance* instance;
  GDBusMethodInvocation* invocation;
};

bool nameHasOwner(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", petName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs,
      nullptr, nullptr);
  if (!reply) return false;  // a bus that stopped answering holds no pet either
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

bool isNoOwnerError(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

}  // namespace

SingleInstance::SingleInstance(std::function<void()> onQuit)
    : m_onQuit(std::move(onQuit)), m_cancellable(g_cancellable_new()) {}

SingleInstance::~SingleInstance() {
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
  // The bus drops the name with the connection; the kernel drops the lock with the process.
  if (m_objectId) g_dbus_connection_unregister_object(m_bus.get(), m_objectId);
}

std::unique_ptr<SingleInstance> SingleInstance::claim(std::function<void()> onQuit) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(onQuit)));
  if (instance->m_lock.take() == SessionLock::Outcome::heldByAnother) return nullptr;
  // A missing bus is said once by the hook-signal subscription; here it only means the lock
  // decides alone for now.
  std::string error;
  ConnectionPtr bus = connectToBus(Bus::session, busTimeout, error);
  if (bus && instance->publish(bus.get())) {
    instance->m_bus = std::move(bus);
    if (instance->requestNameNow() == NameClaim::takenByAnother) return nullptr;
  }
  return instance;
}

bool SingleInstance::publish(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {onMethodCall, nullptr, nullptr, {}};
  m_objectId = g_dbus_connection_register_object(bus, petPath, petInterfaceInfo(), &vtable, this,
                                                 nullptr, nullptr);
  return m_objectId != 0;
}

SingleInstance::NameClaim SingleInstance::requestNameNow() {
  GVariant* reply = g_dbus_connection_call_sync(
      m_bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", petName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, nullptr);
  if (!reply) return NameClaim::unknown;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == 1 || answer == 4) return NameClaim::ours;  // primary owner, or already it
  return answer == 3 ? NameClaim::takenByAnother : NameClaim::unknown;
}

void SingleInstance::keepClaim() {
  if (m_bus && !g_dbus_connection_is_closed(m_bus.get())) return;
  if (m_bus) {
    if (m_objectId) g_dbus_connection_unregister_object(m_bus.get(), m_objectId);
    m_objectId = 0;
    m_bus.reset();
  }
  if (!m_laterBus) {
    m_laterBus.emplace(Bus::session, [this](GDBusConnection* bus) {
      if (!publish(bus)) return;
      m_bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
      // Another pet may have come up while the bus was away; then both run on, as
      // nothing can be done about it now.
      g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "RequestName",
                             g_variant_new("(su)", petName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE),
                             nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    });
    return;
  }
  m_laterBus->connection();  // starts another attempt when one is due
}

void SingleInstance::onMethodCall(GDBusConnection* bus, const gchar* sender, const gchar*,
                                  const gchar*, const gchar* method, GVariant*,
                                  GDBusMethodInvocation* invocation, gpointer self) {
  if (g_strcmp0(method, "Quit") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    return;
  }
  // Only the user the pet runs as may end it, whatever the bus lets through.
  auto* pending = new PendingQuit{static_cast<SingleInstance*>(self), invocation};
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixUser",
                         g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, callTimeoutMs,
                         static_cast<SingleInstance*>(self)->m_cancellable, onCallerUser, pending);
}

void SingleInstance::onCallerUser(GObject* source, GAsyncResult* result, gpointer call) {
  auto* pending = static_cast<PendingQuit*>(call);
  GDBusMethodInvocation* invocation = pending->invocation;
  SingleInstance* instance = pending->instance;
  delete pending;
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    // The pet is ending anyway.
    g_error_free(error);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  guint32 uid = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &uid);
    g_variant_unref(reply);
  }
  if (error || uid != ::getuid()) {
    if (error) g_error_free(error);
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.AccessDenied",
                                               "only the pet's own user may end it");
    return;
  }
  instance->quitFor(invocation);
}

void SingleInstance::quitFor(GDBusMethodInvocation* invocation) {
  GDBusConnection* bus = g_dbus_method_invocation_get_connection(invocation);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The answer leaves before the pet starts to end, so the caller hears it.
  g_dbus_connection_flush(bus, m_cancellable, onFlushed, this);
}

void SingleInstance::onFlushed(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  g_dbus_connection_flush_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (cancelled) return;  // the instance is gone
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->m_onQuit) instance->m_onQuit();
}

QuitOutcome quitRunningPet(std::chrono::milliseconds patience, std::string& error) {
  std::string ignored;
  ConnectionPtr bus = connectToBus(Bus::session, busTimeout, ignored);
  bool asked = false;
  std::string unanswered;  // why the pet that owns the name did not take the request
  if (bus) {
    GError* gerror = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), petName, petPath, petInterface, "Quit",
                                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  callTimeoutMs, nullptr, &gerror);
    if (reply) {
      g_variant_unref(reply);
      asked = true;
    } else if (isNoOwnerError(gerror)) {
      g_error_free(gerror);
    } else {
      unanswered = takeDBusErrorMessage(gerror);
    }
  }
  if (!asked) {
    // Without a bus, or with a pet that does not answer on it, the lock's holder is asked as
    // SIGTERM asks: the pet ends as cleanly as on Quit.
    const pid_t holder = sessionLockHolder();
    if (holder > 0) {
      if (::kill(holder, SIGTERM) != 0) {
        error = "cannot signal the pet (process " + std::to_string(holder) + ")";
        return QuitOutcome::failed;
      }
      asked = true;
    } else if (!unanswered.empty()) {
      error = "the pet did not take the request: " + unanswered;
      return QuitOutcome::failed;
    } else {
      return QuitOutcome::noneRunning;
    }
  }

  const auto deadline = std::chrono::steady_clock::now() + patience;
  while ((bus && nameHasOwner(bus.get())) || sessionLockHolder() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the pet did not end within " + std::to_string(patience.count()) + " ms";
      return QuitOutcome::failed;
    }
    std::this_thread::sleep_for(quitPoll);
  }
  return QuitOutcome::ended;
}

}  // namespace pimsel
