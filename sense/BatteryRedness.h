#pragma once

namespace pimsel {

// How red the pet turns at a battery charge in percent: 0 above 20 %, then one level more for
// every five points less, up to 3 at 10 % and below.
int rednessForBattery(int percent);

}  // namespace pimsel
