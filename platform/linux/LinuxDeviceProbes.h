#pragma once

#include "platform/DeviceProbes.h"

namespace pimsel {

// FIXME: the sound server, the idle inhibitors, the download folder and the batteries.
class LinuxDeviceProbes : public DeviceProbes {};

}  // namespace pimsel
