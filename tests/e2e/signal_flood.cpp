// Floods the session bus with hook signals: every name the pet knows and names it does not,
// spread evenly over a given time, from one connection the way a runaway hook script would.
// usage: signal_flood COUNT SECONDS [NAME]   (with NAME: only that signal)

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/SharedConstants.h"

namespace {

constexpr const char* hookInterface = "com.pimsel";
constexpr const char* hookPath = "/com/pimsel";

std::vector<std::string> floodNames() {
  std::vector<std::string> names(pimsel::signalNames.begin(), pimsel::signalNames.end());
  names.emplace_back("bogus");
  names.emplace_back("Working");  // names are matched exactly
  names.emplace_back(std::string(200, 'x'));
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s COUNT SECONDS [NAME]\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const double seconds = std::strtod(argv[2], nullptr);
  if (count <= 0 || seconds < 0) {
    std::fprintf(stderr, "COUNT must be positive and SECONDS not negative\n");
    return 2;
  }

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }

  const std::vector<std::string> names =
      argc == 4 ? std::vector<std::string>{argv[3]} : floodNames();
  // Sent in bursts every 10 ms, each burst catching up with the even pace.
  const auto start = std::chrono::steady_clock::now();
  const auto burst = std::chrono::milliseconds(10);
  long sent = 0;
  while (sent < count) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long due =
        seconds == 0
            ? count
            : std::min(count,
                       static_cast<long>(static_cast<double>(count) * elapsed / seconds) + 1);
    for (; sent < due; ++sent) {
      const std::string& name = names[static_cast<std::size_t>(sent) % names.size()];
      if (!g_dbus_connection_emit_signal(bus, nullptr, hookPath, hookInterface, name.c_str(),
                                         nullptr, &error)) {
        std::fprintf(stderr, "signal %ld not sent: %s\n", sent, error->message);
        g_error_free(error);
        g_object_unref(bus);
        return 1;
      }
    }
    if (sent < count) std::this_thread::sleep_for(burst);
  }
  const bool flushed = g_dbus_connection_flush_sync(bus, nullptr, &error);
  if (!flushed) {
    std::fprintf(stderr, "flush failed: %s\n", error->message);
    g_error_free(error);
  }
  g_object_unref(bus);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sent %ld signals in %.2f s\n", sent, took);
  return flushed ? 0 : 1;
}
