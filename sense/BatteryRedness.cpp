#include "sense/BatteryRedness.h"

namespace pimsel {

int rednessForBattery(int percent) {
  if (percent > 20) return 0;
  // Checked first so that no charge, however odd, can overflow the step count below.
  if (percent <= 10) return 3;
  return (20 - percent) / 5 + 1;
}

}  // namespace pimsel
