// Asks the X11 idle monitor for the idle time every 100 ms until the file named by the second
// argument exists, appending one line per question to the log named by the first:
//   idle SECONDS took MILLISECONDS connected 0|1
// and ends with "stopped after MILLISECONDS" once the monitor has been destroyed. Given a number
// of seconds, it asks instead whether the user has been idle longer than that, logging
//   longer 0|1 questions QUESTIONS-TO-THE-SERVER-SO-FAR
//   idle_driver LOG STOPFILE [SECONDS]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/linux/X11IdleMonitor.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: idle_driver LOG STOPFILE [SECONDS]\n", stderr);
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "a");
  if (!log) return 1;
  using Clock = std::chrono::steady_clock;
  auto monitor = std::make_unique<pimsel::X11IdleMonitor>(std::chrono::milliseconds(500));
  while (!std::filesystem::exists(argv[2])) {
    if (argc == 4) {
      const bool longer = monitor->idleLongerThan(std::atof(argv[3]));
      std::fprintf(log, "longer %d questions %llu\n", longer ? 1 : 0,
                   static_cast<unsigned long long>(monitor->questionsAsked()));
      std::fflush(log);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    const auto start = Clock::now();
    const double idle = monitor->userIdleSeconds();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::fprintf(log, "idle %.3f took %.2f connected %d\n", idle, took,
                 monitor->connected() ? 1 : 0);
    std::fflush(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto start = Clock::now();
  monitor.reset();
  std::fprintf(log, "stopped after %.1f\n",
               std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  std::fclose(log);
  return 0;
}
