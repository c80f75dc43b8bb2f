#pragma once

namespace pimsel {

// The kinds of work the assistant reports, in their fixed order.
enum class Activity { typing, reading, surfing, command };

}  // namespace pimsel
