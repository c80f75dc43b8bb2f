/*
 * Turns the argument list into a `CommandLine` and holds the texts shown to the user. Each option
 * is looked up on its own, so the order of the options hardly matters. Wrong values end up in
 * `line.error`, while arguments that match no option are collected in `line.unknown`, which
 * `unknownArgumentsNote` words as something ignored. Nothing is printed or run here; the caller
 * acts on the result.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

namespace pimsel {
namespace {

bool hasFlag(const std::vector<std::string>& arguments, std::string_view flag) {
  return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// The argument right after the first occurrence of `flag`, if any.
std::optional<std::string> valueAfter(const std::vector<std::string>& arguments,
                                      std::string_view flag, bool& flagSeen) {
  // The first occurrence counts: "--scale 2 --scale 8" gives "2".
  auto it = std::find(arguments.begin(), arguments.end(), flag);
  // Tells the caller apart two cases that both return nothing: the flag is absent, or it is the
  // last argument and has no value.
  flagSeen = it != arguments.end();
  if (!flagSeen || std::next(it) == arguments.end()) return std::nullopt;
  return *std::next(it);
}

// Options that stand alone, and options that take the next argument as their value.
constexpr std::string_view flags[] = {
    "--help",  "-h",           "--version", "--quit",          "--birthday",        "--night",
    "--music", "--lowbattery", "--demo",    "--demo-all",      "--window",          "--terminal",
    "--tray",  "--boxed",      "--hook",    "--install-hooks", "--uninstall-hooks", "--wayland"};
// "--statusline" takes the user's own status-line command when one follows.
constexpr std::string_view optionsWithValue[] = {"--render", "--signal", "--scale", "--autostart",
                                                 "--statusline"};

bool isOneOf(std::string_view argument, std::span<const std::string_view> options) {
  // Whole arguments are compared, so "--scale=4" matches no option and is reported as unknown.
  return std::find(options.begin(), options.end(), argument) != options.end();
}

// Collects what neither table lists. An option read in `parseCommandLine` must also stand in
// `flags` or `optionsWithValue`, else it works but is reported as unknown too.
std::vector<std::string> unknownArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> unknown;
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    if (isOneOf(*it, optionsWithValue)) {
      // With no value left to skip, the step below would reach the end and the loop's own
      // increment would go past it.
      if (std::next(it) == arguments.end()) break;
      // Skips the value, so that in "--signal done" the word "done" is not taken for an unknown
      // argument.
      ++it;
    } else if (!isOneOf(*it, flags)) {
      unknown.push_back(*it);
    }
  }
  return unknown;
}

}  // namespace

// Fills the whole structure even after a mistake. `line.error` holds one message, so when several
// checks fail the last one to run is the one reported.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.help = hasFlag(arguments, "--help") || hasFlag(arguments, "-h");
  line.version = hasFlag(arguments, "--version");
  line.quit = hasFlag(arguments, "--quit");
  line.unknown = unknownArguments(arguments);

  // Shared by the lookups below: each `valueAfter` call overwrites it, so it has to be read before
  // the next call.
  bool seen = false;
  // "--render" as the last argument names no path: the pet starts as usual.
  line.renderPath = valueAfter(arguments, "--render", seen);
  line.birthday = hasFlag(arguments, "--birthday");
  line.night = hasFlag(arguments, "--night");
  line.music = hasFlag(arguments, "--music");
  line.lowBattery = hasFlag(arguments, "--lowbattery");
  line.demo = hasFlag(arguments, "--demo");
  line.demoAll = hasFlag(arguments, "--demo-all");

  line.signalName = valueAfter(arguments, "--signal", seen);
  // Only a missing value is an error here; whether the name is a known signal is not checked.
  if (seen && !line.signalName) line.error = "--signal needs a signal name";

  const bool wayland = hasFlag(arguments, "--wayland");
  const bool window = hasFlag(arguments, "--window");
  const bool terminal = hasFlag(arguments, "--terminal");
  const bool tray = hasFlag(arguments, "--tray");
  // Counts the surfaces asked for: "--window --tray" gives 2 and is refused, while a repeated
  // "--tray" still counts as 1. With none given, `line.surface` keeps its default.
  if (int(wayland) + int(window) + int(terminal) + int(tray) > 1)
    line.error = "--wayland, --window, --terminal and --tray exclude each other";
  if (wayland) line.surface = SurfaceRequest::wayland;
  if (window) line.surface = SurfaceRequest::window;
  if (terminal) line.surface = SurfaceRequest::terminal;
  if (tray) line.surface = SurfaceRequest::tray;

  line.hook = hasFlag(arguments, "--hook");
  line.installHooks = hasFlag(arguments, "--install-hooks");
  line.uninstallHooks = hasFlag(arguments, "--uninstall-hooks");
  // Here the "flag seen" result goes straight into `line.statusLine`, so a bare "--statusline"
  // turns the mode on and leaves the command empty.
  line.statusLineCommand = valueAfter(arguments, "--statusline", line.statusLine);
  line.boxed = hasFlag(arguments, "--boxed");

  const std::optional<std::string> autostart = valueAfter(arguments, "--autostart", seen);
  // An empty optional equals neither word, so a missing value and a wrong one such as "yes" both
  // reach the error below, provided the flag was there.
  if (autostart == "on" || autostart == "off")
    line.autostart = autostart == "on";
  else if (seen)
    line.error = "--autostart needs on or off";

  if (auto scale = valueAfter(arguments, "--scale", seen)) {
    int value = 0;
    const char* end = scale->data() + scale->size();
    // Reads a plain decimal number: no leading blanks and no plus sign. An empty text or a number
    // too large for an int comes back as `problem`.
    auto [stop, problem] = std::from_chars(scale->data(), end, value);
    // `stop != end` catches trailing characters: "12x" parses as 12 but stops at the "x", so it is
    // refused. Both limits themselves are allowed.
    if (problem != std::errc() || stop != end || value < minimumScale || value > maximumScale) {
      line.error = "--scale needs a whole number from " + std::to_string(minimumScale) + " to " +
                   std::to_string(maximumScale);
    } else {
      line.scale = value;
    }
  } else if (seen) {
    // Reached when "--scale" is the last argument and so has no value at all.
    line.error = "--scale needs a number";
  }
  return line;
}

std::string usageText() {
  // A raw string, shown exactly as laid out here, line breaks included. The scale limits and
  // signal names in it are plain text, so they need changing by hand when the constants or the
  // signals change.
  return R"(Usage: pimsel [OPTION]...
A tiny pixel-art pet that acts out what your AI coding assistant and your computer are doing.

  --wayland           show the pet above all windows in a corner of a Wayland desktop (needs
                      a compositor with the layer shell: sway, Hyprland, river, labwc, KDE)
  --window            show the pet in a small always-on-top window (needs an X display)
  --terminal          show the pet in this terminal
  --tray              show the pet in the panel's status area (a StatusNotifierItem)
  --scale N           window pixels per cell, 1 to 32 (default: 4 at 96 DPI, following
                      the display's Xft.dpi)
  --boxed             show the window as a black rectangle instead of the pet's own shape
  --demo              play the demonstration reel once before normal life begins
  --demo-all          play the reel in every outfit
  --render PATH       draw every frame of the main clips into the PNG file PATH and exit;
                      --birthday, --night, --music and --lowbattery choose the outfit
  --signal NAME       send the hook signal NAME to the running pet and exit
  --quit              end the pet running in this session and exit
  --hook              read one hook event of the assistant's tool on standard input and
                      send the matching signal (for the tool's hooks)
  --install-hooks     add the pet's hooks and status line to ~/.claude/settings.json
                      (keeps a backup of the file before the first change)
  --uninstall-hooks   remove exactly those again, giving back your own status line
  --statusline [COMMAND]
                      read the tool's status-line JSON on standard input, keep the plan
                      usage in ~/.claude/pimsel-limits.json and print a status line, or
                      run COMMAND (your own status line) on the same input instead
  --autostart on|off  start this program at login, or no longer: writes or removes
                      ~/.config/autostart/pimsel.desktop
  -h, --help          show this help and exit
  --version           show the version and exit

Without --wayland, --window, --terminal or --tray the pet takes the Wayland corner when the
compositor offers the layer shell, else opens a window when an X display answers (XWayland on
GNOME), else draws in the terminal when standard output is one, else runs without showing
anything.
One pet runs per session: starting another one says so and exits.
Hook signals: working done attention question limit type read surf command passed
failed agents agentsback.
)";
}

// Builds one line that quotes each unknown argument, such as: pimsel: ignoring an unknown
// argument: "--foo" (see pimsel --help). An empty list gives an empty string, so there is nothing
// to print.
std::string unknownArgumentsNote(const std::vector<std::string>& unknown) {
  if (unknown.empty()) return {};
  std::string note = unknown.size() == 1 ? "pimsel: ignoring an unknown argument:"
                                         : "pimsel: ignoring unknown arguments:";
  for (const std::string& argument : unknown) {
    note += " \"";
    // Control characters become question marks, so an argument holding a line break or an escape
    // sequence cannot break up the line or steer the terminal. The cast keeps UTF-8 bytes, which
    // may be negative as plain chars, from being replaced as well.
    for (char c : argument)
      note += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    note += '"';
  }
  return note + " (see pimsel --help)";
}

}  // namespace pimsel
