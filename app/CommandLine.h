#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pimsel {

enum class SurfaceRequest { automatic, wayland, window, terminal, tray };

// What the command line asks for. Flags are whole arguments compared exactly, in any
// position; anything unknown is ignored, and named in `unknown` so the user hears of a typo.
struct CommandLine {
  bool help = false;  // --help or -h
  bool version = false;
  bool quit = false;                      // --quit: end the pet running in this session and exit
  std::optional<std::string> signalName;  // --signal NAME: send one hook signal and exit
  std::optional<std::string> renderPath;  // --render PATH: write the contact sheet and exit
  bool birthday = false;                  // contact-sheet outfits
  bool night = false;
  bool music = false;
  bool lowBattery = false;
  bool demo = false;
  bool demoAll = false;
  SurfaceRequest surface = SurfaceRequest::automatic;
  // Helpers for the assistant's command-line tool; each does its job and exits.
  bool hook = false;            // --hook: turn one hook event on standard input into a signal
  bool installHooks = false;    // --install-hooks: add the pet's hooks to the tool's settings
  bool uninstallHooks = false;  // --uninstall-hooks: remove exactly those again
  bool statusLine = false;      // --statusline: keep the plan usage file from the status line
  // --statusline COMMAND: then run the user's own status-line command on the same input.
  std::optional<std::string> statusLineCommand;
  std::optional<int> scale;  // window pixels per cell; none follows the display's DPI
  bool boxed = false;        // --boxed: the window is the whole black rectangle
  // --autostart on|off: write or remove the entry that starts this program at login
  std::optional<bool> autostart;
  // A usage mistake (a missing or bad value); the process says it and exits with status 2.
  std::optional<std::string> error;
  // Arguments that are neither options nor their values, in the order given.
  std::vector<std::string> unknown;
};

inline constexpr int minimumScale = 1;
inline constexpr int maximumScale = 32;

// `arguments` excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string usageText();

// One line for standard error naming the ignored `unknown` arguments, with control characters
// shown as "?"; empty when there are none.
std::string unknownArgumentsNote(const std::vector<std::string>& unknown);

}  // namespace pimsel
