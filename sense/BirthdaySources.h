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
// million entries costs a bounded time.
inline constexpr std::size_t birthdayFolderEntryBudget = 10000;

// One search reads no more bytes than this in all: files that do not fit in what is left
// are skipped, as unreadable ones are.
inline constexpr std::size_t birthdaySearchByteBudget = 16 * 1024 * 1024;

// Whether a line of notes speaks of a birthday: it contains "birthday", "born" or
// "date of birth", in any case.
bool mentionsBirthday(std::string_view line);

// The date on the first line of `text` (lines end at line feeds) that mentions a birthday
// and that the date parser understands.
std::optional<MonthDay> birthdayInNotes(std::string_view text);

// The user's birthday, from the sources under the assistant's folder `claudeFolder`
// (~/.claude), in this order, the first date found deciding:
//  1. the file "pimsel-birthday.txt", its whole text;
//  2. the memory notes, "CLAUDE.md" and then every "*.md" in "projects/<project>/memory",
//     line by line, only lines that mention a birthday;
//  3. the user's own address card.
// Reads at most `byteBudget` bytes in all.
std::optional<BirthdayFound> findBirthday(const std::filesystem::path& claudeFolder,
                                          std::size_t byteBudget = birthdaySearchByteBudget);

}  // namespace pimsel
