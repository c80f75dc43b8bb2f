#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sense/MonthDay.h"

namespace pimsel {

// A birthday and the name of the source it was found in.
struct BirthdayFound {
  MonthDay date;
  std::string source;
};

// A search looks at no more folder entries than this in all, so a projects folder with a
// million entries costs a bounded time on the main thread.
inline constexpr std::size_t birthdayFolderEntryBudget = 10000;

// Whether a line of notes speaks of a birthday: it contains "birthday", "born" or
// "date of birth", in any case.
bool mentionsBirthday(std::string_view line);

// The user's birthday, from the sources under the assistant's folder `claudeFolder`
// (~/.claude), in this order, the first date found deciding:
//  1. the file "pimsel-birthday.txt", its whole text;
//  2. the memory notes, "CLAUDE.md" and then every "*.md" in "projects/<project>/memory",
//     line by line, only lines that mention a birthday;
//  3. the user's own address card.
std::optional<BirthdayFound> findBirthday(const std::filesystem::path& claudeFolder);

}  // namespace pimsel
