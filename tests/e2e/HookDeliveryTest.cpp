// A hook signal sent by `pimsel --signal` over a real session bus reaches the state owner's
// signal intake on the main loop. Run under dbus-run-session.

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/AppDelegate.h"
#include "clips/ClipLibrary.h"
#include "main/LinuxServices.h"
#include "platform/linux/LinuxDeviceProbes.h"
#include "platform/linux/NoAssistantControl.h"
#include "platform/linux/NullSurface.h"

namespace pimsel {
namespace {

void send(const std::string& name) {
  const std::string command = std::string(PIMSEL_BINARY) + " --signal " + name;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Runs the default main context until `done` holds or five seconds pass.
template <typename Predicate>
bool runUntil(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

TEST(HookDelivery, SignalsFromTheCommandLineReachTheStateOwner) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
  const ClipLibrary clips = buildClipLibrary();
  LinuxServices services;
  NullSurface surface;
  NoAssistantControl assistant;
  LinuxDeviceProbes probes;
  AppDelegate delegate(clips, services.with(surface, assistant, probes));
  delegate.applicationDidFinishLaunching({});
  // The bus connection opens in the background; signals sent before it stands are lost.
  ASSERT_TRUE(runUntil([&] { return services.events.settled(); }));

  send("working");
  EXPECT_TRUE(runUntil([&] { return delegate.claudeWorking; }));
  send("read");
  EXPECT_TRUE(runUntil([&] { return delegate.activity == Activity::reading; }));
  send("agents");
  send("agentsback");
  EXPECT_TRUE(runUntil([&] { return delegate.agentTrips.size() == 2; }));
  EXPECT_EQ(delegate.agentTrips, (std::deque<bool>{true, false}));
  send("done");
  EXPECT_TRUE(runUntil([&] { return !delegate.claudeWorking; }));

  // Another interface with a known member name is not ours.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  g_dbus_connection_emit_signal(bus, nullptr, "/com/pimsel", "com.other", "working", nullptr,
                                nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  send("attention");
  EXPECT_TRUE(runUntil([&] { return delegate.needsAttention; }));
  EXPECT_FALSE(delegate.claudeWorking);
  g_object_unref(bus);
}

}  // namespace
}  // namespace pimsel
