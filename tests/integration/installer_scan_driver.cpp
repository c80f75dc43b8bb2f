// Drives the process scan for installers: the processes are listed on the first scan only, so
// that every later answer comes from the ids handed out since (or from a listing forced by too
// many of them). Each line read from standard input asks for one scan; the answer is printed
// as "yes|no LISTINGS-SO-FAR".
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/linux/InstallerScan.h"

int main() {
  pimsel::InstallerScan scan(1'000'000);
  std::string line;
  while (std::getline(std::cin, line)) {
    const bool running = scan.installerRunning();
    std::printf("%s %llu\n", running ? "yes" : "no",
                static_cast<unsigned long long>(scan.listings()));
    std::fflush(stdout);
  }
  return 0;
}
