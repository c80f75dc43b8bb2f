#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/ServiceWatch.h"

namespace pimsel {

// Whether PackageKit (which software centres and `pkcon` go through) runs a transaction that
// installs, removes or updates packages. Its transaction list is read when the daemon appears
// and then taken from its TransactionListChanged signal; each transaction's role is asked
// once. The daemon is never started: it is activated on demand and quits when idle, and its
// absence simply means no transaction.
class PackageKitTransactions {
 public:
  PackageKitTransactions();
  ~PackageKitTransactions();
  PackageKitTransactions(const PackageKitTransactions&) = delete;
  PackageKitTransactions& operator=(const PackageKitTransactions&) = delete;

  bool changingPackages();

  // Whether a transaction role (PackageKit's PkRoleEnum) changes the installed packages.
  static bool roleChangesPackages(std::uint32_t role);

 private:
  struct RoleCall;

  void changed(GDBusConnection* connection, const char* member, GVariant* parameters);
  void take(GDBusConnection* connection, std::vector<std::string> transactions);
  static void onList(GObject* source, GAsyncResult* result, gpointer self);
  static void onRole(GObject* source, GAsyncResult* result, gpointer call);

  GCancellable* m_cancellable;
  // Each listed transaction and whether it changes packages; unknown while its role is asked.
  std::map<std::string, bool> m_transactions;
  ServiceWatch m_watch;  // last: it calls back into the members above
};

}  // namespace pimsel
