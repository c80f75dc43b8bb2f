#pragma once

#include <string>

#include "clips/Clip.h"

namespace pimsel {

// A one-off clip waiting in the queue; names are unique within the queue.
struct Announcement {
  std::string name;
  Clip frames;
};

}  // namespace pimsel
