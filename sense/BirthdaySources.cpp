#include "sense/BirthdaySources.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "sense/MonthDayParser.h"
#include "sense/UntrustedFile.h"
#include "sense/UntrustedFolder.h"

namespace pimsel {
namespace {

// The first dated line of notes that mention a birthday.
std::optional<MonthDay> birthdayInNotes(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && mentionsBirthday(line)) {
      if (const auto date = parseMonthDay(line)) return date;
    }
  }
  return std::nullopt;
}

bool endsWithMd(const std::string& name) {
  return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

// The memory notes of every project, in the listing's order. Project entries that are links
// or files, and memory folders that cannot be listed, contribute nothing.
std::optional<MonthDay> birthdayInProjectNotes(const std::filesystem::path& projectsFolder) {
  std::size_t budget = birthdayFolderEntryBudget;
  const UntrustedFolder projects(projectsFolder);
  for (const std::string& project : projects.names(budget)) {
    const UntrustedFolder memory = projects.child(project).child("memory");
    for (const std::string& name : memory.names(budget)) {
      if (!endsWithMd(name)) continue;
      const std::optional<std::string> text = memory.readText(name);
      if (!text) continue;
      if (const auto date = birthdayInNotes(*text)) return date;
    }
    if (budget == 0) break;
  }
  return std::nullopt;
}

// The user's own address card. No address book on this desktop marks a card as the user's
// own, so the source reports no access and is skipped; nothing ever asks for access.
std::optional<MonthDay> ownCardBirthday() {
  return std::nullopt;
}

}  // namespace

bool mentionsBirthday(std::string_view line) {
  std::string lower(line);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("birthday") != std::string::npos || lower.find("born") != std::string::npos ||
         lower.find("date of birth") != std::string::npos;
}

std::optional<BirthdayFound> findBirthday(const std::filesystem::path& claudeFolder) {
  if (claudeFolder.empty()) return std::nullopt;
  if (const auto text = readUntrustedText(claudeFolder / "pimsel-birthday.txt")) {
    if (const auto date = parseMonthDay(*text)) return BirthdayFound{*date, "pimsel-birthday.txt"};
  }
  if (const auto text = readUntrustedText(claudeFolder / "CLAUDE.md")) {
    if (const auto date = birthdayInNotes(*text)) return BirthdayFound{*date, "Claude memory"};
  }
  if (const auto date = birthdayInProjectNotes(claudeFolder / "projects")) {
    return BirthdayFound{*date, "Claude memory"};
  }
  if (const auto date = ownCardBirthday()) return BirthdayFound{*date, "Contacts"};
  return std::nullopt;
}

}  // namespace pimsel
