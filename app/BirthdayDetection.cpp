#include "app/AppDelegate.h"

namespace pimsel {

// FIXME: look for the birthday in the assistant's notes.
void AppDelegate::checkBirthday() {}

bool AppDelegate::isBirthdayToday() const {
  if (!birthday) return false;
  const CalendarDate today = m_services.clock.today();
  return today.month == birthday->month && today.day == birthday->day;
}

}  // namespace pimsel
