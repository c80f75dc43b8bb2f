/*
 * Keeps a map from each listed transaction path to whether its role changes packages, and answers
 * changingPackages() from it without a bus call. changed() gets the list from the signal itself or
 * through a call that ends in onList(); either way it goes to take(). That keeps what is known,
 * asks the role of new paths and leaves onRole() to fill in the answers as they arrive.
 */
#include "platform/linux/PackageKitTransactions.h"

#include <algorithm>
#include <array>

namespace pimsel {

namespace {

constexpr const char* serviceName = "org.freedesktop.PackageKit";
constexpr const char* managerPath = "/org/freedesktop/PackageKit";
constexpr const char* transactionInterface = "org.freedesktop.PackageKit.Transaction";
constexpr int callTimeoutMs = 1000;

// PkRoleEnum: install-files, install-packages, remove-packages, update-packages,
// repair-system and upgrade-system.
constexpr std::array<std::uint32_t, 6> changingRoles = {10, 11, 14, 22, 29, 33};

}  // namespace

// Carries the path along with the object, since the reply to a role call does not say which
// transaction it is about. Allocated in take() and deleted in onRole().
struct PackageKitTransactions::RoleCall {
  PackageKitTransactions* self;
  std::string path;
};

PackageKitTransactions::PackageKitTransactions()
    : m_cancellable(g_cancellable_new()),
      m_watch(
          Bus::system, serviceName, {{serviceName, "TransactionListChanged", managerPath}},
          [this](GDBusConnection* connection, const char* member, GVariant* parameters) {
            changed(connection, member, parameters);
          },
          [this] { m_transactions.clear(); }) {}

PackageKitTransactions::~PackageKitTransactions() {
  // Pending calls still run their callbacks, but as cancelled: onList() then returns early, and
  // onRole() frees its RoleCall without following the pointer to this object.
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
}

namespace {

// The transaction paths of a one-list tuple: the list's `format` and its items' `item` format
// tell a signal's strings from a reply's object paths.
std::vector<std::string> pathsIn(GVariant* tuple, const char* format, const char* item) {
  std::vector<std::string> paths;
  GVariantIter* list = nullptr;
  g_variant_get(tuple, format, &list);
  const gchar* path = nullptr;
  // The item format borrows each string from the tuple, so it is copied into the vector before the
  // caller releases the tuple.
  while (g_variant_iter_next(list, item, &path))
    paths.emplace_back(path);
  g_variant_iter_free(list);
  return paths;
}

}  // namespace

bool PackageKitTransactions::roleChangesPackages(std::uint32_t role) {
  return std::find(changingRoles.begin(), changingRoles.end(), role) != changingRoles.end();
}

bool PackageKitTransactions::changingPackages() {
  if (!m_watch.connection()) return false;
  // An entry whose role has not arrived yet is false, so a new transaction counts only after
  // onRole() has run.
  return std::any_of(m_transactions.begin(), m_transactions.end(),
                     [](const auto& entry) { return entry.second; });
}

void PackageKitTransactions::changed(GDBusConnection* connection, const char* member,
                                     GVariant* parameters) {
  // With no member name, or with parameters of another type, there is no list to take here, and it
  // is asked for below.
  if (member && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(as)"))) {
    // The signal carries the whole list.
    take(connection, pathsIn(parameters, "(as)", "&s"));
    return;
  }
  g_dbus_connection_call(connection, serviceName, managerPath, serviceName, "GetTransactionList",
                         nullptr, G_VARIANT_TYPE("(ao)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         callTimeoutMs, m_cancellable, &PackageKitTransactions::onList, this);
}

void PackageKitTransactions::onList(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    // Cancelled (the reader is gone), or the daemon quit meanwhile: its going says the rest.
    g_error_free(error);
    return;
  }
  std::vector<std::string> transactions = pathsIn(reply, "(ao)", "&o");
  g_variant_unref(reply);
  static_cast<PackageKitTransactions*>(data)->take(G_DBUS_CONNECTION(source),
                                                   std::move(transactions));
}

void PackageKitTransactions::take(GDBusConnection* connection,
                                  std::vector<std::string> transactions) {
  std::map<std::string, bool> kept;
  for (std::string& path : transactions) {
    // GDBus accepts only valid object paths in a call, and the signal's plain strings are not
    // guaranteed to be such.
    if (!g_variant_is_object_path(path.c_str())) continue;
    const auto known = m_transactions.find(path);
    if (known != m_transactions.end()) {
      // Known paths keep their answer and are not asked again. With A true and B false in the map,
      // a list of B and C yields B false and C false: A is dropped and only C is asked.
      kept.emplace(path, known->second);
      continue;
    }
    kept.emplace(path, false);
    // A listed transaction already has its role: PackageKit lists it once it is set to run.
    g_dbus_connection_call(connection, serviceName, path.c_str(), "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", transactionInterface, "Role"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs,
                           m_cancellable, &PackageKitTransactions::onRole,
                           new RoleCall{this, path});
  }
  // Role replies are delivered by the main loop after this method returns, so onRole() finds its
  // path in the new map.
  m_transactions = std::move(kept);
}

void PackageKitTransactions::onRole(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<RoleCall*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Read before the error is freed, because it decides whether call->self may still be used.
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (!cancelled && reply) {
    const auto found = call->self->m_transactions.find(call->path);
    GVariant* role = nullptr;
    g_variant_get(reply, "(v)", &role);
    // The transaction may have left the list while its role was being asked; the late answer is
    // then dropped rather than added back.
    if (found != call->self->m_transactions.end() &&
        g_variant_is_of_type(role, G_VARIANT_TYPE_UINT32)) {
      found->second = roleChangesPackages(g_variant_get_uint32(role));
    }
    // Unpacking "(v)" gave a reference of its own to the inner value, released here apart from the
    // reply.
    g_variant_unref(role);
  }
  if (reply) g_variant_unref(reply);
  // Reached on success, failure and cancellation alike, so the request is freed exactly once.
  delete call;
}

}  // namespace pimsel
