#include "app/AppDelegate.h"
#include "sense/BirthdaySources.h"
#include "sense/UserFolders.h"

namespace pimsel {

// Searches the birthday sources at most once an hour, and announces the party once on the
// day itself.
void AppDelegate::checkBirthday() {
  const Instant now = m_services.clock.now();
  if (now - birthdayCheckedAt > 3600) {
    birthdayCheckedAt = now;
    const std::optional<BirthdayFound> found = findBirthday(claudeFolder());
    // A birthday that vanished from every source is forgotten.
    birthday = found ? std::optional<MonthDay>(found->date) : std::nullopt;
    log(found ? "birthday found in " + found->source : std::string("no birthday found"));
  }
  const CalendarDate today = m_services.clock.today();
  if (isBirthdayToday() && partyDay != today) {
    partyDay = today;
    announce("birthday", m_clips.birthdayParty);
  }
}

// February 29 only comes round in leap years, since it is compared with the calendar's day.
bool AppDelegate::isBirthdayToday() const {
  if (!birthday) return false;
  const CalendarDate today = m_services.clock.today();
  return today.month == birthday->month && today.day == birthday->day;
}

}  // namespace pimsel
