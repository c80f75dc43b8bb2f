#pragma once

#include "platform/DeviceProbes.h"

namespace pimsel::testing {

// Probe answers a test scripts.
class FakeDeviceProbes : public DeviceProbes {};

}  // namespace pimsel::testing
