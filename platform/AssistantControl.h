#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pimsel {

// The assistant application as a whole, as the desktop's window manager and application
// launcher see it. Its windows one by one are reached through Accessibility.
class AssistantControl {
 public:
  virtual ~AssistantControl() = default;
  // The process id of the first running instance of the assistant; none when it does not run.
  virtual std::optional<int> runningProcess() = 0;
  // Whether the frontmost application is the assistant.
  virtual bool isFrontmost() = 0;
  // Hides every window of the application running as `pid`, and shows them again.
  virtual void hide(int pid) = 0;
  virtual void unhide(int pid) = 0;
  // Where the installed assistant is found; none when it is not installed.
  virtual std::optional<std::string> applicationLocation() = 0;
  // Opens the application at `location` and activates it: launches it when it does not run,
  // brings it to the front when it does.
  virtual void openApplication(const std::string& location) = 0;

  // Brings another program's top-level window forward for the user: shows its desktop,
  // restores it when minimised, raises and focuses it. False when the window is gone.
  virtual bool bringWindowForward(std::uint64_t window) = 0;
};

}  // namespace pimsel
