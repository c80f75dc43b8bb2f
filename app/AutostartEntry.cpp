#include "app/AutostartEntry.h"

#include <algorithm>

namespace pimsel {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

std::string entryHeader(std::string_view comment) {
  return "[Desktop Entry]\nType=Application\nName=Pimsel\nComment=" + std::string(comment) + "\n";
}

}  // namespace

std::optional<std::string> desktopExecArgument(std::string_view program) {
  if (program.empty() || program.front() != '/') return std::nullopt;
  const bool control = std::any_of(program.begin(), program.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (control) return std::nullopt;

  const bool quoted = program.find_first_of(reserved) != std::string_view::npos;
  std::string argument = quoted ? "\"" : "";
  for (char c : program) {
    // Inside quotes these four take a backslash; the value's own escaping then doubles it.
    if (quoted && (c == '"' || c == '`' || c == '$')) argument += "\\\\";
    if (c == '\\') argument += "\\\\\\";
    // A lone percent sign would start a field code.
    if (c == '%') argument += '%';
    argument += c;
  }
  if (quoted) argument += '"';
  return argument;
}

std::optional<std::string> autostartEntryFor(std::string_view program) {
  const std::optional<std::string> exec = desktopExecArgument(program);
  if (!exec) return std::nullopt;
  return entryHeader("Start the desktop pet at login") + "Exec=" + *exec +
         "\nTerminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
}

std::string hiddenAutostartEntry() {
  return entryHeader("The desktop pet does not start at login") + "Exec=true\nHidden=true\n";
}

}  // namespace pimsel
