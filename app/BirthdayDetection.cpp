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
    // The search reads files others keep, which may be slow: it runs in the background and
    // its outcome comes back on a later turn of the loop.
    runInBackground<std::optional<BirthdayFound>>(
        m_services.background, [folder = claudeFolder()] { return findBirthday(folder); },
        [this, alive = std::weak_ptr<int>(m_alive)](const std::optional<BirthdayFound>& found) {
          if (!alive.expired()) birthdaySearched(found);
        });
  }
  celebrateBirthday();
}

void AppDelegate::birthdaySearched(const std::optional<BirthdayFound>& found) {
  // A birthday that vanished from every source is forgotten.
  birthday = found ? std::optional<MonthDay>(found->date) : std::nullopt;
  log(found ? "birthday found in " + found->source : std::string("no birthday found"));
  celebrateBirthday();
}

// The party comes once on the day itself.
void AppDelegate::celebrateBirthday() {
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
