#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/AsyncBusLink.h"
#include "platform/linux/BusConnection.h"
#include "platform/linux/SessionLock.h"

namespace pimsel {

// One pet per session. The running pet owns the name "com.pimsel" on the session bus, where it
// answers `Quit` (interface "com.pimsel.Pet", path "/com/pimsel"), and holds the session lock
// (see SessionLock), which also works without a bus. Hook signals are not its business.
class SingleInstance {
 public:
  // Claims the session for this process; null when another pet has it. Without a bus the lock
  // alone decides, and the name is claimed when a bus turns up (see keepClaim). `onQuit` runs
  // on the default main context when a process of the same user asks the pet to end.
  static std::unique_ptr<SingleInstance> claim(std::function<void()> onQuit);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Claims the name again on a bus that was missing or came back; never blocks. For a slow
  // tick.
  void keepClaim();

 private:
  enum class NameClaim { ours, takenByAnother, unknown };

  explicit SingleInstance(std::function<void()> onQuit);
  // Answers `Quit` on `bus`; false when that cannot be had.
  bool publish(GDBusConnection* bus);
  NameClaim requestNameNow();
  void quitFor(GDBusMethodInvocation* invocation);

  static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer self);
  static void onCallerUser(GObject* source, GAsyncResult* result, gpointer call);
  static void onFlushed(GObject* source, GAsyncResult* result, gpointer self);

  std::function<void()> m_onQuit;
  SessionLock m_lock;
  ConnectionPtr m_bus;  // the connection the name was asked for on
  unsigned m_objectId = 0;
  std::optional<AsyncBusLink> m_laterBus;
  GCancellable* m_cancellable = nullptr;
};

enum class QuitOutcome { ended, noneRunning, failed };

// Asks the pet of this session to end (over the bus, else through the session lock's holder)
// and waits up to `patience` until it has. `error` gets one line when the outcome is `failed`.
QuitOutcome quitRunningPet(std::chrono::milliseconds patience, std::string& error);

}  // namespace pimsel
