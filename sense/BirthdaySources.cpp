#include "sense/BirthdaySources.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "sense/MonthDayParser.h"
#include "sense/UntrustedFile.h"
#include "sense/UntrustedFolder.h"
#include "sense/Utf8.h"

namespace pimsel {
namespace {

// The bytes a search may still read; each file read spends its size.
class ByteBudget {
 public:
  explicit ByteBudget(std::size_t bytes) : m_left(bytes) {}

  std::optional<std::string> readText(const UntrustedFolder& folder, const std::string& name) {
    return spend(folder.readText(name, m_left));
  }
  std::optional<std::string> readText(const std::filesystem::path& path) {
    std::optional<std::string> bytes = readUntrustedFileAt(AT_FDCWD, path.c_str(), m_left);
    if (bytes && !isWellFormedUtf8(*bytes)) bytes.reset();
    return spend(std::move(bytes));
  }

 private:
  std::optional<std::string> spend(std::optional<std::string> text) {
    if (text) m_left -= std::min(m_left, text->size());
    return text;
  }

  std::size_t m_left;
};

bool endsWithMd(const std::string& name) {
  return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

// The memory notes of every project, in the listing's order. Project entries that are links
// or files, and memory folders that cannot be listed, contribute nothing.
std::optional<MonthDay> birthdayInProjectNotes(const std::filesystem::path& projectsFolder,
                                               ByteBudget& bytes) {
  std::size_t budget = birthdayFolderEntryBudget;
  const UntrustedFolder projects(projectsFolder);
  for (const std::string& project : projects.names(budget)) {
    const UntrustedFolder memory = projects.child(project).child("memory");
    for (const std::string& name : memory.names(budget)) {
      if (!endsWithMd(name)) continue;
      const std::optional<std::string> text = bytes.readText(memory, name);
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

std::optional<BirthdayFound> findBirthday(const std::filesystem::path& claudeFolder,
                                          std::size_t byteBudget) {
  if (claudeFolder.empty()) return std::nullopt;
  ByteBudget bytes(byteBudget);
  if (const auto text = bytes.readText(claudeFolder / "pimsel-birthday.txt")) {
    if (const auto date = parseMonthDay(*text)) return BirthdayFound{*date, "pimsel-birthday.txt"};
  }
  if (const auto text = bytes.readText(claudeFolder / "CLAUDE.md")) {
    if (const auto date = birthdayInNotes(*text)) return BirthdayFound{*date, "Claude memory"};
  }
  if (const auto date = birthdayInProjectNotes(claudeFolder / "projects", bytes)) {
    return BirthdayFound{*date, "Claude memory"};
  }
  if (const auto date = ownCardBirthday()) return BirthdayFound{*date, "Contacts"};
  return std::nullopt;
}

}  // namespace pimsel
